// The program's prompt for what ssh asks: a passphrase unseen, a yes/no
// question seen, a confirmation with buttons only; the answer goes to ssh's
// pipe with a newline and leaves the field.
#include "app/login/AskPass.h"

#include "Subprocess.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <ostream>

namespace {

struct PromptCase {
    const char* Name;
    const char* Prompt;
    bool Confirm;
    bool HasField;
    QLineEdit::EchoMode Echo;

    friend void PrintTo(const PromptCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class AskPassPrompt : public testing::TestWithParam<PromptCase> {};

TEST_P(AskPassPrompt, ShowsThePromptAsPlainTextWithTheRightField)
{
    const PromptCase& Case = GetParam();
    TAskPassDialog Dialog(QString::fromUtf8(Case.Prompt), Case.Confirm);
    EXPECT_EQ(Dialog.PromptLabel()->text(), QString::fromUtf8(Case.Prompt));
    EXPECT_EQ(Dialog.PromptLabel()->textFormat(), Qt::PlainText);
    ASSERT_EQ(Dialog.AnswerEdit() != nullptr, Case.HasField);
    if (Case.HasField) {
        EXPECT_EQ(Dialog.AnswerEdit()->echoMode(), Case.Echo);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AskPassPrompt,
    testing::Values(PromptCase{"APassphrase", "Enter passphrase for key '/home/me/.ssh/id_ed25519': ", false, true,
                               QLineEdit::Password},
                    PromptCase{"AHostKeyQuestion",
                               "The authenticity of host '<b>db</b>' can't be established.\nAre you sure you want "
                               "to continue connecting (yes/no/[fingerprint])? ",
                               false, true, QLineEdit::Normal},
                    PromptCase{"AConfirmation", "Allow use of key id_ed25519?", true, false, QLineEdit::Normal}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(AskPass, TheAnswerGoesOutWithANewlineAndLeavesTheField)
{
    TAskPassDialog Dialog(QStringLiteral("Enter passphrase: "), false);
    Dialog.AnswerEdit()->setText(QStringLiteral("correct horse \u00e9"));
    std::FILE* Out = std::tmpfile();
    ASSERT_NE(Out, nullptr);
    EXPECT_TRUE(Dialog.WriteAnswer(Out));
    EXPECT_EQ(Dialog.AnswerEdit()->text(), "");
    std::rewind(Out);
    char Buffer[64] = {};
    const std::size_t Read = std::fread(Buffer, 1, sizeof Buffer, Out);
    std::fclose(Out);
    EXPECT_EQ(std::string(Buffer, Read), "correct horse \xc3\xa9\n");
}

// ssh hands the prompt program its question as the one argument, and the
// question may quote a server's words: Qt never reads it as an option of
// its own. With "-stylesheet=FILE" (or "-stylesheet FILE") taken, Qt would
// apply FILE, which renames the window and rewrites the prompt.
TEST(AskPass, TheArgumentIsThePromptAndNoOptionOfQts)
{
    const QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    const std::string Sheet = Folder.filePath(QStringLiteral("sheet.qss")).toStdString();
    std::ofstream(Sheet) << "QDialog { qproperty-windowTitle: \"from the sheet\"; }\n"
                            "QLabel { qproperty-text: \"from the sheet\"; }\n";
    for (const std::string& Argument : {"-stylesheet=" + Sheet, std::string("-stylesheet")}) {
        const TProcessResult Run = RunProcess({ASKPASS_REPORT_PROGRAM, Argument, Sheet});
        EXPECT_EQ(Run.Status, 1) << Run.Output; // cancelled
        EXPECT_EQ(Run.Output, "title: SSH for the catalogue browser\nprompt: " + Argument + "\nstyle sheet: \n");
    }
}

} // namespace
