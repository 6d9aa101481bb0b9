#pragma once
#include <QByteArray>
#include <QString>
#include <QWidget>

// "Consulta Sintegra": confirms one state registration on the state's public
// site through the embedded browser. One instance per consultation.
class TF_Sintegra {
public:
    explicit TF_Sintegra(QWidget* parent = nullptr);
    ~TF_Sintegra();

    // -1 closed without OK (or not consulted); 0 enabled; 1 not enabled.
    // On 0 and 1 the result page and the situation text are handed back.
    int ConsultarIE(const QString& pEstado, const QString& pInscricaoEstadual,
                    QByteArray& pHTMLStream, QString& pResultadoPesquisa);

private:
    QWidget* m_parent;
};
