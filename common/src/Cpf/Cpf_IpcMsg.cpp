/*
 * Turns the kind word of a mailbox datagram into a name for the log. Cpf_IpcMsgTypeName is the
 * plain lookup; Cpf_IpcMsgTypeNameOrLog builds on it and replaces a missing name with a fixed
 * text, so its result can go straight to a %s.
 */
#include "Cpf_IpcMsg.h"
#include "Cpf_Trace.h"

const char *Cpf_IpcMsgTypeName(int32_t type)
{
    // The kinds have gaps: 3, 7 and 11 reach the default, as does any value above 15.
    switch (type) {
    case CPF_IPC_MSG_INIT: return "CPF_IPC_MSG_INIT";
    case CPF_IPC_MSG_INIT_COMP: return "CPF_IPC_MSG_INIT_COMP";
    case CPF_IPC_MSG_INIT_FAIL: return "CPF_IPC_MSG_INIT_FAIL";
    case CPF_IPC_MSG_START: return "CPF_IPC_MSG_START";
    case CPF_IPC_MSG_START_COMP: return "CPF_IPC_MSG_START_COMP";
    case CPF_IPC_MSG_START_FAIL: return "CPF_IPC_MSG_START_FAIL";
    case CPF_IPC_MSG_SHUTDOWN: return "CPF_IPC_MSG_SHUTDOWN";
    case CPF_IPC_MSG_SHUTDOWN_COMP: return "CPF_IPC_MSG_SHUTDOWN_COMP";
    case CPF_IPC_MSG_SHUTDOWN_FAIL: return "CPF_IPC_MSG_SHUTDOWN_FAIL";
    case CPF_IPC_MSG_PING: return "CPF_IPC_MSG_PING";
    case CPF_IPC_MSG_PING_ACK: return "CPF_IPC_MSG_PING_ACK";
    case CPF_IPC_MSG_PAYLOAD: return "CPF_IPC_MSG_PAYLOAD";
    case CPF_IPC_MSG_PAYLOAD_RESP: return "CPF_IPC_MSG_PAYLOAD_RESP";
    default: return nullptr;
    }
}

const char *Cpf_IpcMsgTypeNameOrLog(int32_t type)
{
    if (const char *name = Cpf_IpcMsgTypeName(type))
        return name;
    cpf_log("%s %s Unkown msg type enum %d", "common/src/Cpf/Cpf_IpcMsg.h", "_enum2string", type);
    return "UNKNOWN MSG";
}
