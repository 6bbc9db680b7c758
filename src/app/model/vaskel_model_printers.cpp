#include "app/model/vaskel_model.h"

namespace vaskel {

void VaskelModel::refresh(Completion done)
{
    if (done) {
        done();
    }
}

} // namespace vaskel
