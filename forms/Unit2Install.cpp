// The installation sequence behind Next.
#include "forms/Unit2.h"

void TForm2::BtnDalejClick() {}
