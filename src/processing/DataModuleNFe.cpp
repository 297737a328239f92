#include "DataModuleNFe.h"
