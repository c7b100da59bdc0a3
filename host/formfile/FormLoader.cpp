/*
 * Builds a form's components from its parsed form file. Loader turns the text into a tree, loads
 * the base class's file first when the root is inherited, then sets properties and makes children
 * node by node through the class registry. References to other components wait as fixups in the
 * one LoadContext that the whole chain of files shares. The order is therefore load, Finish,
 * RunLoaded, with the form's loading flag up throughout.
 */
#include "formfile/FormLoader.h"
#include "formfile/ClassRegistry.h"
#include "toolkit/Controls.h"

#include <QFile>
#include <functional>

namespace {

QString ReadResource(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EFormLoadError(AnsiString::FromUtf8("form file not found: " + path));
    return QString::fromUtf8(file.readAll());
}

class Loader {
public:
    explicit Loader(TForm& form) : form_(form), ctx_{form, {}, 0, {}} {}

    void LoadClassFile(const std::string& className)
    {
        const ClassDef* def = ClassRegistry::Instance().Find(className);
        if (!def || def->formResource.empty())
            throw EFormLoadError(AnsiString::FromUtf8("no form file for class " + className));
        LoadText(ReadResource(def->formResource), def->formResource, def);
    }

    // Recursion reaches the topmost base form before anything of this file is applied, so a value
    // set by both files ends as the descendant's.
    void LoadText(const QString& text, const std::string& fileName, const ClassDef* def)
    {
        FormNode root = ParseFormText(text, fileName);
        if (root.inherited) {
            const ClassDef* own = def ? def : ClassRegistry::Instance().Find(root.className);
            if (!own || own->parent.empty()) {
                // The context does not describe this file yet: it is still blank or names the
                // descendant's file that led here.
                ctx_.file = fileName;
                ctx_.line = root.line;
                ctx_.Fail("inherited form without a base form", root.className);
            }
            LoadClassFile(own->parent);
        }
        // Loading the base left its own file name in the context, so this file's errors would
        // otherwise name the wrong file.
        ctx_.file = fileName;
        if (!root.name.empty())
            form_.SetName(root.name);
        Apply(root, form_);
    }

    void Finish()
    {
        // RefProp's fixups hold a reference to ctx_, so they must run while this Loader is alive.
        for (auto& fix : ctx_.fixups)
            fix();
        ctx_.fixups.clear();
    }

private:
    void Apply(const FormNode& node, TComponent& target)
    {
        for (const auto& prop : node.properties) {
            ctx_.line = prop.line;
            const PropertyDef* def = ClassRegistry::Instance().FindProperty(target.ClassName(), prop.name);
            if (!def)
                ctx_.Fail("unknown property", prop.name);
            def->set(target, prop.value, ctx_);
        }
        for (const auto& child : node.children) {
            ctx_.line = child.line;
            if (child.inherited) {
                TComponent* existing = form_.FindComponent(child.name);
                if (!existing)
                    ctx_.Fail("inherited component not in the base form", child.name);
                // The file may name an ancestor of the class the base form really made, but not an
                // unrelated one.
                if (!ClassRegistry::Instance().InheritsFrom(existing->ClassName(), child.className))
                    ctx_.Fail("inherited component of another class", child.name);
                Apply(child, *existing);
                continue;
            }
            const ClassDef* def = ClassRegistry::Instance().Find(child.className);
            if (!def || !def->create)
                ctx_.Fail("unknown class", child.className);
            // The name is looked for in the whole form, not just in the parent, because the form
            // is the owner passed to each component made here.
            if (!child.name.empty() && form_.FindComponent(child.name))
                ctx_.Fail("duplicate component name", child.name);
            TComponent* made = nullptr;
            {
                // A control is made inside the area it is declared into, so that its widget
                // starts with the font and palette it inherits there.
                const auto* container = dynamic_cast<const TWinControl*>(&target);
                TControl::MadeInside inside(container ? container->ClientWidget() : nullptr);
                made = def->create(&form_);
            }
            // Apply finds properties by the target's ClassName, so the name must be set before the
            // child is applied.
            made->SetClassName(child.className);
            made->SetName(child.name);
            target.ChildDeclared(made);
            Apply(child, *made);
        }
    }

    TForm& form_;
    LoadContext ctx_;
};

void RunLoaded(TComponent& root)
{
    // Components hear Loaded before the form does, so the form's own Loaded can count on theirs
    // having run.
    for (TComponent* c : root.Components())
        c->Loaded();
    root.Loaded();
}

// Lowers the flag on every way out, a failed load included.
struct LoadingScope {
    explicit LoadingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~LoadingScope() { flag_ = false; }
    bool& flag_;
};

}  // namespace

void FormLoader::Load(TForm& form)
{
    LoadingScope scope(form.loading_);
    Loader loader(form);
    loader.LoadClassFile(form.ClassName());
    loader.Finish();
    RunLoaded(form);
}

void FormLoader::LoadFromText(TForm& form, const std::string& text, const std::string& fileName)
{
    LoadingScope scope(form.loading_);
    Loader loader(form);
    loader.LoadText(QString::fromUtf8(text.c_str()), fileName, ClassRegistry::Instance().Find(form.ClassName()));
    loader.Finish();
    RunLoaded(form);
}

namespace {
// Every form reads its file through this layer; the toolkit below knows only the hook.
const bool formFileReaderInstalled = (TForm::SetFormFileReader(&FormLoader::Load), true);
}  // namespace
