#pragma once
// The one service through which the program shows message boxes and input
// boxes. The program installs the widget implementation at start-up; tests
// install a ScriptedPrompter. Texts are given as the program states them, with
// "\r" (or "\r\n") for a line break.

#include <QList>
#include <QString>
#include <QStringList>

enum class MsgKind { Information, Confirmation, Warning, Error };
// Yes: a single "예" button. YesNoDefaultNo: "예" and "아니오" with "아니오" as
// the default button, for every question that deletes or overwrites (Enter
// pressed once too often then keeps the data).
enum class Buttons { Ok, YesNo, OkCancel, Yes, YesNoDefaultNo };
enum class Answer { Ok, Cancel, Yes, No };

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual Answer message(MsgKind kind, const QString& text, Buttons buttons) = 0;
    // True when the user confirmed; value holds the default on entry and the
    // entered text on return.
    virtual bool inputBox(const QString& title, const QString& prompt, QString& value) = 0;
    // File pickers. `filter` as Qt's file dialogs take it ("압축 파일 (*.zip
    // *.ZIP)"); `dir` is where the dialog opens. Empty when cancelled. A
    // prompter without pickers cancels.
    enum class FileDialog { OpenFile, Folder };
    virtual QString chooseFile(
        FileDialog kind, const QString& title, const QString& dir, const QString& filter);
};

// The installed prompter. Before one is installed a fallback is used that
// writes the text to the debug output and answers Ok/Cancel/No.
Prompter& prompts();
// Installs a prompter (not owned); nullptr goes back to the fallback.
void setPrompter(Prompter* prompter);

void ShowInfo(const QString& text);
void ShowWarning(const QString& text);
void ShowError(const QString& text);
// Yes/No question; true for Yes.
bool AskYesNo(const QString& text, MsgKind kind = MsgKind::Confirmation);
// The same with "아니오" as the default button: every question that deletes or
// overwrites data asks this way.
bool AskYesNoDefaultNo(const QString& text, MsgKind kind = MsgKind::Confirmation);
// The entered text, or def when cancelled; *ok tells which.
QString InputBox(const QString& title, const QString& prompt, const QString& def, bool* ok = nullptr);

// An existing file to open, or a folder; empty when cancelled.
QString OpenFileName(const QString& title, const QString& dir, const QString& filter);
QString ChooseFolder(const QString& title, const QString& dir);

// For tests: answers from a queue and records what was shown. A prompt without
// a fitting queued answer (queue empty, an input answer queued for a message or
// the reverse, or an answer that is not one of the buttons) counts as
// unexpected and is answered with Cancel/No (Ok for a box with only Ok, false
// for an input box).
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        MsgKind kind = MsgKind::Information;
        QString text;
        Buttons buttons = Buttons::Ok;
    };
    struct Input {
        QString title;
        QString prompt;
        QString def;
    };

    void expect(Answer answer);
    void expectInput(const QString& value, bool ok = true);
    // The next file picker answers with this path (empty: cancelled).
    void expectFile(const QString& path);

    Answer message(MsgKind kind, const QString& text, Buttons buttons) override;
    bool inputBox(const QString& title, const QString& prompt, QString& value) override;
    QString chooseFile(
        FileDialog kind, const QString& title, const QString& dir, const QString& filter) override;

    const QList<Shown>& shown() const { return m_shown; }
    // Titles of the file pickers shown.
    const QStringList& filePickers() const { return m_pickers; }
    const QList<Input>& inputs() const { return m_inputs; }
    int unexpected() const { return m_unexpected; }
    // Queued answers not used yet.
    int pending() const { return static_cast<int>(m_queue.size()); }
    // True when every queued answer was used and nothing unexpected came.
    bool allUsed() const { return m_queue.isEmpty() && m_unexpected == 0; }
    void clear();

private:
    struct Step {
        bool isInput = false;
        bool isFile = false;
        Answer answer = Answer::Ok;
        QString value;
        bool ok = true;
    };
    QList<Step> m_queue;
    QList<Shown> m_shown;
    QList<Input> m_inputs;
    QStringList m_pickers;
    int m_unexpected = 0;
};

// Installs a prompter for the lifetime of the guard and restores the previous one.
class PrompterGuard {
public:
    explicit PrompterGuard(Prompter* prompter);
    ~PrompterGuard();
    PrompterGuard(const PrompterGuard&) = delete;
    PrompterGuard& operator=(const PrompterGuard&) = delete;

private:
    Prompter* m_previous;
};
