#pragma once

// The module's exported functions, with C linkage. Argument positions and
// types are fixed by the host; arguments named `ignored` are never read.
#include "registration/ConsultaInscricaoAbi.h"

#if defined(_WIN32)
#define VELNO_EXPORT __declspec(dllexport)
#else
#define VELNO_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
VELNO_EXPORT void DBSyncXE(void* ignored1, void* ignored2, const char* params);
VELNO_EXPORT void SetEmpresa(double empresa);
VELNO_EXPORT void Ex_F_Telemarketing(void* ignored, unsigned char modal);
VELNO_EXPORT void LibExit(void);
// The host's state registration lookups (see ConsultaInscricaoAbi.h), used by
// call windows opened afterwards; NULL removes them. The table is copied; its
// `contexto` must stay valid until NULL is installed or LibExit.
VELNO_EXPORT void VelnoInstalaConsultasInscricao(const VelnoConsultasInscricao* consultas);
// Text (UTF-8) of the error the last call ended with, or NULL when it ended
// normally. An exception never crosses into the C caller: the host reads
// this after each call and shows it in its own error box.
VELNO_EXPORT const char* VelnoLastError(void);
}
