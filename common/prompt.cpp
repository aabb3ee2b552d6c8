/*
 * Routes every message box, input box and file picker through one Prompter chosen at run time.
 * prompts() returns the installed prompter, or else a fallback that logs the text and declines.
 * ScriptedPrompter answers from a queue of expected steps in order. It records what was shown and
 * counts each call that meets the wrong kind of step or an answer its buttons cannot give.
 * PrompterGuard installs a prompter for one scope.
 */
#include "common/prompt.h"

#include <QDebug>

namespace {

// Answers No or Cancel where the buttons allow, so no question is taken as agreed while no
// prompter is installed.
class FallbackPrompter : public Prompter {
public:
    Answer message(MsgKind, const QString& text, Buttons buttons) override
    {
        qWarning().noquote() << "prompt without a prompter:" << text;
        switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
        case Buttons::YesNoDefaultNo:
            return Answer::No;
        case Buttons::OkCancel:
            return Answer::Cancel;
        case Buttons::Yes:
            return Answer::Yes;
        }
        return Answer::Cancel;
    }
    bool inputBox(const QString&, const QString& prompt, QString&) override
    {
        qWarning().noquote() << "input box without a prompter:" << prompt;
        return false;
    }
};

FallbackPrompter g_fallback;
Prompter* g_current = nullptr;

// The answer of a user who declines; a set with a single button can only give that button.
Answer negativeAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoDefaultNo:
        return Answer::No;
    case Buttons::OkCancel:
        return Answer::Cancel;
    case Buttons::Yes:
        return Answer::Yes;
    }
    return Answer::Cancel;
}

// An answer no button of the set could produce, such as Ok to a Yes/No question, counts as
// unexpected.
bool fits(Answer answer, Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return answer == Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoDefaultNo:
        return answer == Answer::Yes || answer == Answer::No;
    case Buttons::OkCancel:
        return answer == Answer::Ok || answer == Answer::Cancel;
    case Buttons::Yes:
        return answer == Answer::Yes;
    }
    return false;
}

} // namespace

QString Prompter::chooseFile(FileDialog, const QString& title, const QString&, const QString&)
{
    qWarning().noquote() << "file picker without a prompter:" << title;
    return {};
}

Prompter& prompts()
{
    // g_current is a plain pointer, so the prompter must outlive its installation;
    // setPrompter(nullptr) returns to the fallback.
    return g_current ? *g_current : g_fallback;
}

void setPrompter(Prompter* prompter)
{
    g_current = prompter;
}

void ShowInfo(const QString& text)
{
    prompts().message(MsgKind::Information, text, Buttons::Ok);
}

void ShowWarning(const QString& text)
{
    prompts().message(MsgKind::Warning, text, Buttons::Ok);
}

void ShowError(const QString& text)
{
    prompts().message(MsgKind::Error, text, Buttons::Ok);
}

bool AskYesNo(const QString& text, MsgKind kind)
{
    return prompts().message(kind, text, Buttons::YesNo) == Answer::Yes;
}

bool AskYesNoDefaultNo(const QString& text, MsgKind kind)
{
    return prompts().message(kind, text, Buttons::YesNoDefaultNo) == Answer::Yes;
}

QString InputBox(const QString& title, const QString& prompt, const QString& def, bool* ok)
{
    QString value = def;
    const bool accepted = prompts().inputBox(title, prompt, value);
    if (ok)
        *ok = accepted;
    // A rejected input gives def back even if the prompter changed value.
    return accepted ? value : def;
}

QString OpenFileName(const QString& title, const QString& dir, const QString& filter)
{
    return prompts().chooseFile(Prompter::FileDialog::OpenFile, title, dir, filter);
}

QString ChooseFolder(const QString& title, const QString& dir)
{
    return prompts().chooseFile(Prompter::FileDialog::Folder, title, dir, QString());
}

void ScriptedPrompter::expect(Answer answer)
{
    m_queue.append(Step { false, false, answer, QString(), true });
}

void ScriptedPrompter::expectInput(const QString& value, bool ok)
{
    m_queue.append(Step { true, false, Answer::Ok, value, ok });
}

void ScriptedPrompter::expectFile(const QString& path)
{
    // The path is returned as given; an empty one scripts a cancelled picker.
    m_queue.append(Step { false, true, Answer::Ok, path, !path.isEmpty() });
}

QString ScriptedPrompter::chooseFile(FileDialog, const QString& title, const QString&, const QString&)
{
    m_pickers.append(title);
    // A step of the wrong kind stays queued, so one stray call does not shift the later scripted
    // answers.
    if (m_queue.isEmpty() || !m_queue.first().isFile) {
        ++m_unexpected;
        return {};
    }
    return m_queue.takeFirst().value;
}

Answer ScriptedPrompter::message(MsgKind kind, const QString& text, Buttons buttons)
{
    m_shown.append(Shown { kind, text, buttons });
    if (m_queue.isEmpty() || m_queue.first().isInput || m_queue.first().isFile) {
        ++m_unexpected;
        return negativeAnswer(buttons);
    }
    const Step step = m_queue.takeFirst();
    // Unlike a wrong step kind, a mismatched answer is consumed.
    if (!fits(step.answer, buttons)) {
        ++m_unexpected;
        return negativeAnswer(buttons);
    }
    return step.answer;
}

bool ScriptedPrompter::inputBox(const QString& title, const QString& prompt, QString& value)
{
    m_inputs.append(Input { title, prompt, value });
    if (m_queue.isEmpty() || !m_queue.first().isInput) {
        ++m_unexpected;
        return false;
    }
    const Step step = m_queue.takeFirst();
    // A cancelled scripted input leaves value as the caller passed it.
    if (step.ok)
        value = step.value;
    return step.ok;
}

void ScriptedPrompter::clear()
{
    m_queue.clear();
    m_shown.clear();
    m_inputs.clear();
    m_pickers.clear();
    m_unexpected = 0;
}

// Guards nest: each saves the pointer current at its construction, so destroying them in reverse
// order restores every level.
PrompterGuard::PrompterGuard(Prompter* prompter)
    : m_previous(g_current)
{
    g_current = prompter;
}

PrompterGuard::~PrompterGuard()
{
    g_current = m_previous;
}
