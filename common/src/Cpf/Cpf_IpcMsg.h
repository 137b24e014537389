#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "mailbox datagrams are copied as raw little-endian bytes");

// The kind word that opens every mailbox datagram.
enum Cpf_IpcMsgType : int32_t {
    CPF_IPC_MSG_INIT = 0,
    CPF_IPC_MSG_INIT_COMP = 1,
    CPF_IPC_MSG_INIT_FAIL = 2,
    CPF_IPC_MSG_START = 4,
    CPF_IPC_MSG_START_COMP = 5,
    CPF_IPC_MSG_START_FAIL = 6,
    CPF_IPC_MSG_SHUTDOWN = 8,
    CPF_IPC_MSG_SHUTDOWN_COMP = 9,
    CPF_IPC_MSG_SHUTDOWN_FAIL = 10,
    CPF_IPC_MSG_PING = 12,
    CPF_IPC_MSG_PING_ACK = 13,
    CPF_IPC_MSG_PAYLOAD = 14,
    CPF_IPC_MSG_PAYLOAD_RESP = 15,
};

// The kind's name, or nullptr for a value without one.
const char *Cpf_IpcMsgTypeName(int32_t type);

// Logs an unknown kind and returns "UNKNOWN MSG".
const char *Cpf_IpcMsgTypeNameOrLog(int32_t type);

// One mailbox datagram: the kind word and the raw payload, nothing else.
#pragma pack(push, 1)
template <class D>
class Cpf_IpcMsg
{
    static_assert(std::is_trivially_copyable_v<D>, "payloads travel as raw bytes");

public:
    Cpf_IpcMsg() { std::memset(static_cast<void *>(&m_payload), 0, sizeof(D)); }
    explicit Cpf_IpcMsg(Cpf_IpcMsgType type) : Cpf_IpcMsg() { m_type = type; }

    static constexpr std::size_t datagramSize() { return sizeof(int32_t) + sizeof(D); }

    void typeSet(Cpf_IpcMsgType type) { m_type = type; }
    void payloadSet(const D &payload) { std::memcpy(static_cast<void *>(&m_payload), &payload, sizeof(D)); }

    Cpf_IpcMsgType type() const { return static_cast<Cpf_IpcMsgType>(m_type); }
    const D &payload() const { return m_payload; }
    D &payload() { return m_payload; }
    const char *typeGetStr() const { return Cpf_IpcMsgTypeNameOrLog(m_type); }

    const unsigned char *bytes() const { return reinterpret_cast<const unsigned char *>(this); }
    unsigned char *bytes() { return reinterpret_cast<unsigned char *>(this); }

private:
    int32_t m_type = 0;
    D m_payload;
};
#pragma pack(pop)

static_assert(sizeof(Cpf_IpcMsg<int32_t>) == 8);
