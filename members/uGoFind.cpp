#include "members/uGoFind.h"
