// The choice of the target folder.
#include "forms/Unit2.h"

void TForm2::Button1Click() {}
