#pragma once
// Qt's own texts (the buttons of standard dialogs, the file and print dialogs, the input
// dialog) in Brazilian Portuguese, from the translations Qt installs (Debian's
// qt6-translations-l10n), so that every dialog the client shows speaks the screens' language.

class QCoreApplication;

// Loads qtbase_pt_BR from Qt's translations folder into the application, with the texts it
// holds under the context that older Qt versions asked for them in (the file dialog's
// "Pasta"); false, and the English texts stay, when the file is not installed.
bool InstallQtTranslations(QCoreApplication& app);
