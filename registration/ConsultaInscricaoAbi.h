#pragma once
// The state registration lookups as a host hands them to the module library.
// The library has no browser (only the host links the registration windows),
// so the host installs these functions after loading it
// (VelnoInstalaConsultasInscricao) and the call windows use them on an order
// header's save. Plain C: no exception, no C++ object crosses; texts are
// UTF-8 and are handed back through the caller's copy function.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// What a lookup returns besides its own results (-1 not consulted, 0 enabled,
// 1 not enabled):
// the lookup showed its own message and the action in progress ends there
// (the module's silent abort), e.g. a state without a configured site;
#define VELNO_CONSULTA_ABORTADA (-2)
// the lookup failed; its text went to `erro`.
#define VELNO_CONSULTA_ERRO (-3)

// Copies `tamanho` bytes at `dados` into the caller's `destino`; the callee
// never keeps `dados` or `destino` after returning.
typedef void (*VelnoGuardaTexto)(void* destino, const char* dados, size_t tamanho);

// The order the multi-customer consult is made for.
typedef struct VelnoPedidoConsulta {
    long long codigoCliente;
    long long codigoRepresentante;
    long long sequencialPedido;
    int codigoEmpresa;
} VelnoPedidoConsulta;

typedef struct VelnoConsultasInscricao {
    // sizeof(VelnoConsultasInscricao) as the host compiled it.
    size_t tamanho;
    // Handed back unchanged to both functions; the host keeps it valid while
    // the table is installed (until it installs NULL or unloads the module).
    void* contexto;
    // `janela`: the window the lookup is shown over (a QWidget*, or NULL).
    // The result page goes to `pagina`, the situation text to `situacao`.
    int (*consultaIE)(void* contexto, void* janela, const char* uf, const char* inscricao, VelnoGuardaTexto guarda,
                      void* pagina, void* situacao, void* erro);
    // Shows the consult modally; 0 with the counts when it closed.
    int (*consultaMarchant)(void* contexto, void* janela, const VelnoPedidoConsulta* pedido, int* consultou,
                            int* habilitados, VelnoGuardaTexto guarda, void* erro);
} VelnoConsultasInscricao;

#ifdef __cplusplus
}
#endif
