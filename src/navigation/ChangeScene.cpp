/*
 * Loads the scene whose index is set on the control when its one operation is invoked.
 */
#include "navigation/ChangeScene.h"

#include "engine/Engine.h"

namespace mesarion::navigation {

void ChangeScene::sceneChange() { engine().loadScene(id_scene.index); }

MESARION_SCRIPT(ChangeScene, field("id_scene", &ChangeScene::id_scene),
                operation("sceneChange", &ChangeScene::sceneChange));

}  // namespace mesarion::navigation
