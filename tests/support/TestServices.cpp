// Compiled into each test program with its own definitions:
// FV_TEST_PICTURES when its library reaches core/gui.
#include "support/TestServices.h"

#ifdef FV_TEST_PICTURES
#include "core/PictureService.h"
#include "core/gui/QtPictureService.h"

#include <memory>
#endif

void installTestServices()
{
#ifdef FV_TEST_PICTURES
    installPictureService(std::make_shared<QtPictureService>());
#endif
}
