#include "app/model/vaskel_model.h"

namespace vaskel {

bool VaskelModel::canPrintCurrent() const
{
    return false;
}

void VaskelModel::printCurrentRoll() {}

} // namespace vaskel
