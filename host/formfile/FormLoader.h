#pragma once
#include <string>
class TForm;

// Fills a form from the form file of its class; see docs/form-files.md.
class FormLoader {
public:
    static void Load(TForm& form);
    static void LoadFromText(TForm& form, const std::string& text, const std::string& fileName);
};
