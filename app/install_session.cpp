// The record of one installation: made empty by the entry, filled by the stages.
#include "app/install_session.h"

#include <cstring>

void install_session_init(install_session* session, const sorted_dict* settings) {
    memset(session, 0, sizeof *session);
    session->settings = settings;
    install_log_init(&session->log);
}

const install_type& install_session_type(const install_session* session) {
    return session->types[session->type];
}
