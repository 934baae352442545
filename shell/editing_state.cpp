// The editing tools' state and its start values.
#include "shell/editing_state.h"

EditingState editing;
const int16_t placementOrigin[3] = {200, 200, 200};

void resetEditingState() { editing = EditingState(); }
