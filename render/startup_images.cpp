// Start-up hooks of the renderer; each image generator adds its step here.
#include "render/startup_images.h"

void prepareOneTimeTables() {}
void prepareLightsAndImages() {}
