#pragma once
// Third class of the application object: the users database and the session.
#include "kvJL_data.h"

class kvJL_logn : public kvJL_data {
    Q_OBJECT
public:
    using kvJL_data::kvJL_data;

protected:
    // Stage 3 of the open.
    void dataOpen() override;
};

// The application object.
kvJL_logn *App();
