// The spelling module's one entry: hunspell's dictionaries behind
// SpellLibrary::Module. Everything else of the module stays inside it
// (built with hidden symbols).
#include "ui/controls/SpellLibrary.h"

#include <hunspell/hunspell.hxx>

namespace {

using namespace SpellLibrary;

class HunspellSpeller final : public Speller {
public:
    HunspellSpeller(const char* affFile, const char* dicFile) : mHunspell(affFile, dicFile) {}

    std::string encoding() override { return mHunspell.get_dict_encoding(); }
    bool spell(const std::string& word) override { return mHunspell.spell(word); }
    std::vector<std::string> suggest(const std::string& word) override { return mHunspell.suggest(word); }

private:
    Hunspell mHunspell;
};

class SpellModule final : public Module {
public:
    int interfaceVersion() const override { return kInterfaceVersion; }

    std::unique_ptr<Speller> open(const QByteArray& affFile, const QByteArray& dicFile) override
    {
        return std::make_unique<HunspellSpeller>(affFile.constData(), dicFile.constData());
    }
};

} // namespace

extern "C" Q_DECL_EXPORT SpellLibrary::Module* folvaneSpellLibrary()
{
    static SpellModule* module = new SpellModule; // for the process's life
    return module;
}
