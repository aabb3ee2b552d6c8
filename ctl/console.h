#pragma once
// Console side of vigorantctl: messages of the shared routines go to stderr,
// and the data folder is prepared exactly as the program's start-up does.

#include "common/prompt.h"
#include "data/database.h"

// Prints every message to stderr; answers No/Cancel to questions and
// declines input boxes.
class ConsolePrompter : public Prompter {
public:
    Answer message(MsgKind kind, const QString& text, Buttons buttons) override;
    bool inputBox(const QString& title, const QString& prompt, QString& value) override;
};

// Resolves the program folder from the command line (--home) and locks the
// program folder and the data folder for the rest of the command (refused
// with a message on stderr while the program or another command holds
// either). Installs the ConsolePrompter.
bool LockDataFolder();

// Resolves the program folder from the command line (--home), locks the
// program folder and the data folder for the rest of the command (refused
// with a message while the program or another command holds either), finishes
// an interrupted restore, then runs CreateTables and UpgradeTables with a ConsolePrompter installed. False
// after a fatal message; on true `db` is open on App::DataPath.
bool PrepareDataFolder(Database& db);
