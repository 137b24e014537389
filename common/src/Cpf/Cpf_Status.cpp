/*
 * Looks up the name of a status code in a table indexed by its value, so kNames must keep the
 * order of Cpf_Status without gaps.
 */
#include "Cpf_Status.h"

#include <iterator>

namespace {
constexpr const char *kNames[] = {
    "CPF_OK",
    "CPF_NUL_PTR",
    "CPF_INV_VAL",
    "CPF_OUT_OF_RANGE",
    "CPF_NO_MEM",
    "CPF_COM_ERROR",
    "CPF_NOT_READY",
    "CPF_NOT_IN_USE",
    "CPF_IN_USE",
    "CPF_INSUF_RES",
    "CPF_INSUF_PERM",
    "CPF_NOT_SUPPORTED",
    "CPF_UNKNOWN_ERROR",
    "CPF_TIMEOUT",
    "CPF_MUTEX_ERROR",
    "CPF_PIPE_ERROR",
    "CPF_NOT_INITIALIZED",
    "CPF_FILE_ERROR",
    "CPF_INV_STATE",
};
}

const char *Cpf_StatusName(int status)
{
    // The 19 names cover 0 to 18.
    if (status < 0 || status >= static_cast<int>(std::size(kNames)))
        return nullptr;
    return kNames[status];
}
