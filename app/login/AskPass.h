// The program's own prompt for what ssh asks while a tunnel opens (a key's
// passphrase, a question about a host key): ssh runs it as SSH_ASKPASS with
// its question as the one argument, and reads the answer from its standard
// output. The answer is held in memory only, and written nowhere else.
#pragma once

#include "platform/Classes.h"

#include <QDialog>

#include <cstdio>

class QLabel;
class QLineEdit;

// The prompt program installed with this one; empty when there is none.
String AskPassProgram();

// Shows Prompt (plain text) with a field for the answer: echo off, except
// for a yes/no question; or, for a confirmation (Confirm), Yes and No only.
class TAskPassDialog : public QDialog {
public:
    TAskPassDialog(const QString& Prompt, bool Confirm, QWidget* Parent = nullptr);

    QLineEdit* AnswerEdit() const { return FAnswer; } // null for a confirmation
    QLabel* PromptLabel() const { return FPrompt; }
    // Writes the answer and a newline to Out, then wipes the field; a
    // confirmation writes nothing. False when Out fails.
    bool WriteAnswer(std::FILE* Out);

private:
    QLabel* FPrompt;
    QLineEdit* FAnswer = nullptr;
};

// The prompt program's main: 0 with the answer written, 1 when cancelled.
int RunAskPass(int Argc, char** Argv);
