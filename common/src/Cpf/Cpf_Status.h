#pragma once

// Status code of the device layer and of the metadata record.
enum Cpf_Status : int {
    CPF_OK = 0,
    CPF_NUL_PTR = 1,
    CPF_INV_VAL = 2,
    CPF_OUT_OF_RANGE = 3,
    CPF_NO_MEM = 4,
    CPF_COM_ERROR = 5,
    CPF_NOT_READY = 6,
    CPF_NOT_IN_USE = 7,
    CPF_IN_USE = 8,
    CPF_INSUF_RES = 9,
    CPF_INSUF_PERM = 10,
    CPF_NOT_SUPPORTED = 11,
    CPF_UNKNOWN_ERROR = 12,
    CPF_TIMEOUT = 13,
    CPF_MUTEX_ERROR = 14,
    CPF_PIPE_ERROR = 15,
    CPF_NOT_INITIALIZED = 16,
    CPF_FILE_ERROR = 17,
    CPF_INV_STATE = 18,
};

// The name the log prints for a status ("CPF_TIMEOUT"), or nullptr for a
// value outside the table.
const char *Cpf_StatusName(int status);
