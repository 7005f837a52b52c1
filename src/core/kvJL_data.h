#pragma once
// Second class of the application object: the journal, bio-data and notes databases.
#include "kvJL_core.h"

class kvJL_data : public kvJL_core {
    Q_OBJECT
public:
    using kvJL_core::kvJL_core;

protected:
    // Stage 2 of the open.
    void coreOpen() override;
    // Raised at the end of stage 2.
    virtual void dataOpen() {}
};
