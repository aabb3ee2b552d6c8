#pragma once
// Message boxes and input boxes on screen: window title "Vigorant", the icon
// of the message kind, Korean button captions.

#include "common/prompt.h"

class WidgetPrompter : public Prompter {
public:
    Answer message(MsgKind kind, const QString& text, Buttons buttons) override;
    bool inputBox(const QString& title, const QString& prompt, QString& value) override;
    QString chooseFile(
        FileDialog kind, const QString& title, const QString& dir, const QString& filter) override;
};

// "\r\n" and "\r" as line breaks of a label.
QString PromptDisplayText(const QString& text);

// Installs one WidgetPrompter for the rest of the process (start-up).
void InstallWidgetPrompter();
