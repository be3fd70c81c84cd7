#include "overlay/engine/graphic_style_manager.h"

GraphicStyleManager& GraphicStyleManager::shared() {
    static GraphicStyleManager manager;
    return manager;
}
