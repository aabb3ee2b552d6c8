#include "members/uGonoEdit.h"
