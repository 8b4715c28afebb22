// The six localised dialogs of the application object, answered by a
// stand-in dialog service: which texts are localised, which buttons exist,
// and what each answer becomes.
#include "AppBaseTestSupport.h"

#include "base/ZNTBundledApp.h"
#include "core/gui/DialogService.h"

#include <QObject>

using ZNTApplicationLib::ZNTBundledApp;

namespace {

// Records each request and answers as told.
class Answerer final : public DialogService {
public:
    // An alert has no answer to hand back, so recording it is enough; pressAction plays no part
    // here.
    void showAlert(const Alert& alert) override { alerts.append(alert); }
    bool confirm(const Alert& alert) override
    {
        alerts.append(alert);
        return pressAction;
    }
    // Returns the whole of files whatever kind of dialog was asked for. Cutting the answer down to
    // one path is therefore left to the application's methods, which is what the chooser tests
    // look at.
    QStringList chooseFiles(const FileRequest& request) override
    {
        requests.append(request);
        return files;
    }
    // The tests take records out with takeFirst, so the record of the next dialog is at the front
    // again.
    QList<Alert> alerts;
    QList<FileRequest> requests;
    bool pressAction = false;
    // An empty list stands for a cancelled chooser, which is also the state a new Answerer starts
    // in.
    QStringList files;
};

// Puts a French string table and the recording service in place for one test. The table is added
// after app has been constructed, so these tests also rely on the application finding a table that
// was not there when it was built.
struct Dialogs {
    TestResources r;
    ZNTBundledApp app;
    std::shared_ptr<Answerer> answerer = std::make_shared<Answerer>();
    // The service that was installed earlier. It is held here so that it stays alive while the
    // recorder stands in its place.
    std::shared_ptr<DialogService> before;
    Dialogs()
    {
        // Some entries are bait. The error sentence holds ^0 twice, to show that a single one is
        // replaced, and "Folvane" has a translation that must never turn up as a suggested file
        // name.
        r.add(QStringLiteral("fr.lproj/localizable.strings"),
              "\"Remove?\" = \"Supprimer ?\";\n\"Remove\" = \"Supprimer\";\n\"Keep\" = \"Garder\";\n"
              "\"-43\" = \"Fichier introuvable\";\n\"An error of type ^0 has occurred\" = \"Erreur ^0 (^0)\";\n"
              "\"No further detail is available for this type of error.\" = \"Pas de detail.\";\n"
              "\"Folvane\" = \"NePasTraduire\";\n\"Pick\" = \"Choisir\";\n");
        // The language is set on this app object and not on the shared one, so nothing has to be
        // undone for later tests.
        app.testOnlySetPreferredLanguages(QStringList{QStringLiteral("fr")});
        before = DialogService::install(answerer);
    }
    // The destructor body runs before the members are destroyed, so the old service is back in
    // place while the recorder still exists.
    ~Dialogs() { DialogService::install(before); }
};

} // namespace

TEST(Dialogs, AlertAndConfirmationLocaliseTheirTextsAndKeepTheDefaults)
{
    Dialogs d;
    QObject window;
    d.app.localizedDialogAlert(QStringLiteral("Remove?"), QString(), QString(), nullptr);
    // Stops the test if nothing was recorded, because takeFirst must not be called on an empty
    // list.
    ASSERT_EQ(d.answerer->alerts.size(), 1);
    DialogService::Alert alert = d.answerer->alerts.takeFirst();
    EXPECT_EQ(alert.icon, DialogService::AlertIcon::Stop);
    EXPECT_EQ(alert.message, QStringLiteral("Supprimer ?"));
    EXPECT_TRUE(alert.explanation.isEmpty());
    EXPECT_TRUE(alert.actionCaption.isEmpty()) << "the platform's default button";
    EXPECT_FALSE(alert.withCancel);
    EXPECT_EQ(alert.window, nullptr);

    d.answerer->pressAction = true;
    // The arguments are message, action caption, cancel caption, explanation and window. The first
    // four go through the string table one by one, so a text without an entry does not disturb the
    // others.
    EXPECT_TRUE(d.app.localizedDialogConfirm(QStringLiteral("Remove?"), QStringLiteral("Remove"), QStringLiteral("Keep"),
                                             QStringLiteral("Untranslated"), &window));
    alert = d.answerer->alerts.takeFirst();
    EXPECT_EQ(alert.icon, DialogService::AlertIcon::Caution);
    EXPECT_TRUE(alert.withCancel);
    EXPECT_EQ(alert.actionCaption, QStringLiteral("Supprimer"));
    EXPECT_EQ(alert.cancelCaption, QStringLiteral("Garder"));
    EXPECT_EQ(alert.explanation, QStringLiteral("Untranslated")) << "a key without an entry shows as it is";
    EXPECT_EQ(alert.window, &window) << "modal within the caller's window";

    d.answerer->pressAction = false;
    // The cancel caption is left empty this time and has to reach the service empty, not as a
    // looked-up text.
    EXPECT_FALSE(d.app.localizedDialogConfirm(QStringLiteral("Remove?"), QStringLiteral("Remove"), QString(), QString(), nullptr))
        << "any other button is false";
    EXPECT_TRUE(d.answerer->alerts.takeFirst().cancelCaption.isEmpty());
}

// Two lookups make up the alert. The sentence "An error of type ^0 has occurred" gives "Erreur ^0
// (^0)", in which -43 replaces the first ^0. The code written as text, "-43", is then the key of
// the explanation; 1000 has no such key, so the general "no further detail" text takes its place.
TEST(Dialogs, AnErrorCodeIsExplainedByItsTableEntry)
{
    Dialogs d;
    struct Row {
        const char* why;
        qint64 code;
        const char* message;
        const char* explanation;
    };
    const Row rows[] = {
        {"an entry for the code; the first ^0 only", -43, "Erreur -43 (^0)", "Fichier introuvable"},
        {"no entry", 1000, "Erreur 1000 (^0)", "Pas de detail."},
        {"zero", 0, "Erreur 0 (^0)", "Pas de detail."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The empty table name selects the default table, the localizable.strings added by
        // Dialogs.
        d.app.localizedDialogErrorCode(r.code, QString());
        ASSERT_EQ(d.answerer->alerts.size(), 1);
        const DialogService::Alert alert = d.answerer->alerts.takeFirst();
        EXPECT_EQ(alert.icon, DialogService::AlertIcon::Stop);
        EXPECT_EQ(alert.message, QString::fromUtf8(r.message));
        EXPECT_EQ(alert.explanation, QString::fromUtf8(r.explanation));
        EXPECT_EQ(alert.window, nullptr) << "for the whole application";
    }
    // Nothing is found in a table called "missing", so the key itself serves as the sentence. The
    // code is still put in for ^0, which shows that the replacement follows the lookup and does
    // not depend on its success.
    d.app.localizedDialogErrorCode(-43, QStringLiteral("missing"));
    EXPECT_EQ(d.answerer->alerts.takeFirst().message, QStringLiteral("An error of type -43 has occurred"))
        << "another table without entries: the English texts";
}

TEST(Dialogs, ChoosersAnswerAListWhoseFirstElementIsTheDialogsAnswer)
{
    Dialogs d;
    // files is still empty, so this call is a cancelled dialog. The result holds one null
    // FolderItem and is not an empty list, which lets a caller take first() without a size check
    // and test that item with isNull().
    QList<FolderItem> chosen = d.app.localizedDialogChooseFile(QStringLiteral("Pick"), QString(), QStringLiteral("Books (*.epub)"),
                                                               false, nullptr);
    ASSERT_EQ(chosen.size(), 1) << "cancelled: one element that is none";
    EXPECT_TRUE(chosen.first().isNull());
    const DialogService::FileRequest request = d.answerer->requests.takeFirst();
    EXPECT_EQ(request.kind, DialogService::FileDialogKind::ChooseFiles);
    EXPECT_EQ(request.prompt, QStringLiteral("Choisir"));
    EXPECT_EQ(request.filter, QStringLiteral("Books (*.epub)")) << "the filter unchanged";

    d.answerer->files = {QStringLiteral("/b/1.epub"), QStringLiteral("/b/2.epub"), QStringLiteral("/b/3.epub")};
    // With multiple selection allowed, the three paths come back in the order the service gave
    // them.
    chosen = d.app.localizedDialogChooseFile(QStringLiteral("Pick"), QStringLiteral("Pick"), QString(), true, nullptr);
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_EQ(chosen.at(0).path(), QStringLiteral("/b/1.epub"));
    EXPECT_EQ(chosen.at(2).path(), QStringLiteral("/b/3.epub"));
    EXPECT_EQ(d.answerer->requests.takeFirst().actionCaption, QStringLiteral("Choisir"));
    // files still holds three paths, so the cut to one element is made by the application and not
    // by the service.
    EXPECT_EQ(d.app.localizedDialogChooseFile(QStringLiteral("Pick"), QString(), QString(), false, nullptr).size(), 1)
        << "without multiple selection only the first";

    // The folder chooser returns a single item: the first of the three paths or, once files is
    // empty, a null item.
    EXPECT_EQ(d.app.localizedDialogChooseFolder(QStringLiteral("Pick"), QString(), nullptr).path(), QStringLiteral("/b/1.epub"));
    d.answerer->files.clear();
    EXPECT_TRUE(d.app.localizedDialogChooseFolder(QStringLiteral("Pick"), QString(), nullptr).isNull());
}

TEST(Dialogs, TheSaveDialogKeepsTheSuggestedNameAsPassed)
{
    Dialogs d;
    d.answerer->files = {QStringLiteral("/home/u/New.fvl")};
    // "Folvane" would become "NePasTraduire" if the suggested name went through the table. The
    // prompt of the same request is translated, so the lookup itself is known to work here.
    EXPECT_EQ(d.app.localizedDialogSave(QStringLiteral("Pick"), QStringLiteral("Folvane"), nullptr).path(),
              QStringLiteral("/home/u/New.fvl"));
    const DialogService::FileRequest request = d.answerer->requests.takeFirst();
    EXPECT_EQ(request.kind, DialogService::FileDialogKind::Save);
    EXPECT_EQ(request.suggestedName, QStringLiteral("Folvane")) << "not localised though the table has an entry";
    EXPECT_EQ(request.prompt, QStringLiteral("Choisir"));
    d.answerer->files.clear();
    EXPECT_TRUE(d.app.localizedDialogSave(QString(), QStringLiteral("x"), nullptr).isNull());
}

// With no service installed, each dialog must give the same answer as a cancelled one: false, a
// null item, or a list with one element, even where multiple selection is allowed.
TEST(Dialogs, WithoutAServiceEveryDialogCancels)
{
    TestResources r;
    ZNTBundledApp app;
    // The service is shared by the whole process, so the old one is kept to be put back at the
    // end.
    const auto before = DialogService::install(nullptr);
    EXPECT_FALSE(app.localizedDialogConfirm(QStringLiteral("Sure?"), QStringLiteral("Yes"), QString(), QString(), nullptr));
    EXPECT_TRUE(app.localizedDialogSave(QString(), QStringLiteral("a"), nullptr).isNull());
    EXPECT_EQ(app.localizedDialogChooseFile(QStringLiteral("p"), QString(), QString(), true, nullptr).size(), 1);
    // The checks above are EXPECT and not ASSERT, so a failed one does not leave the test before
    // this line.
    DialogService::install(before);
}
