#include "ctl/commands.h"
int cmdInit(const QStringList&) { return 1; }
