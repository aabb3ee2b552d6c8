#include "members/birthdayrefresh.h"
