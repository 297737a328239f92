#include "processing/DataModuleNFe.h"
