#include "ctl/commands.h"
int cmdDemoData(const QStringList&) { return 1; }
