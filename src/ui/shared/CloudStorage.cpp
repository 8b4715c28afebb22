#include "ui/shared/CloudStorage.h"

qint64 CloudStorage::typeOfLocation(qint64 location)
{
    if (location == 2)
        return kDropbox;
    if (location == 3)
        return kGoogleDrive;
    return 0;
}
