#include "display/LabelModel.h"
#include "presentation/LabelWindow.h"
