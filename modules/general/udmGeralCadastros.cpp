// The registration datasets of the general module: the change log of each insert, change and
// deletion (written with the record, see ServicosGerais), defaults on insert, the refusals of menu
// items and numerators, the tax-code reconcile rule, the group-menu master-detail; and the rules
// of companies and dealerships: the dealership list following the company list, the CNPJ checks,
// FlyChat, the e-commerce stamp, the executive-information link, the head office and the
// replication of a dealership's settings to the companies that duplicate its company.

#include <QScopeGuard>
#include <QScopedValueRollback>

#include "common/zynutils/Documentos.h"
#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/GravaBanco.h"
#include "core/conexao/ReconcileError.h"
#include "core/conexao/udmConexao.h"
#include "modules/general/ServicosGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/RecordWalk.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace {

using udmGeral::Conexao;

// QString::number ignores the locale, so 1234 goes into a statement as 1234 and not as 1.234. The
// statements in this unit are built by joining text, and this is how their company and dealership
// numbers get in.
QString N(int Valor) { return QString::number(Valor); }

// A refusal of a registration handler: the warning (or error), then a silent abort.
[[noreturn]] void Recusa(const QString &Texto, dialogs::Kind Tipo = dialogs::Kind::Warning) {
  // The user has read the reason before the throw, so the abort carries no text of its own. The
  // exception leaves the calling handler at once: the log call at the end of that handler is not
  // reached, and scope guards on the way out still close what they hold.
  UAplicacao::MensagemDlg(Texto, Tipo, dialogs::Button::Ok);
  throw dialogs::SilentAbort();
}

// For columns the handler counts on. Where a column may be missing from the dataset, the handlers
// use FindField and test the pointer instead.
QString Texto(data::ClientDataSet &DataSet, const char *Campo) {
  return DataSet.FieldByName(QString::fromLatin1(Campo)).AsString();
}

// The registrations logged as a family: datasets, the table named in the log, the key fields.
struct TCadastro {
  // Several datasets can show rows of one table; each of them gets the same handlers, so a change
  // is logged under the same table name whichever dataset it was made through.
  std::vector<data::ClientDataSet *> Datasets;
  const char *Tabela;
  // The columns that tell one row of the table from another; they are handed to the log calls
  // together with the table name.
  QStringList Chave;
};

// The 306 dealership settings copied between companies, in statement order.
const char *const kReplicados[] = {
    "TRIBUTA_FRETE", "TRIBUTA_SEGURO", "TRIBUTA_ENCARGOS", "TRIBUTA_FRANQUIA", "MODELO_NFVEICULOS", "MODELO_NFPECAS",
    "MODELO_NFOFICINA", "MODELO_NFENTRADA", "MODELO_FATURA", "MODELO_DUPLICATA", "MODELO_BLOQUETO",
    "CODFISCAL_OPERACAO", "CODFISCAL_OPERACAO_ENTRADAS", "PCT_ISSQN", "PCT_PIS", "PCT_COFINS", "PCT_IR",
    "CDCI_AUTOMATICO", "LUCRO_PRESUMIDO", "IPI_BASE_PIS", "DIR_ARQUIVOS", "DESC_ICMS", "PCT_PIS_USADOS",
    "OBS_PADRAO_BCRED", "PCT_CSLL", "PCT_PIS_ST", "PCT_COFINS_ST", "IMP_BRUTO_SERV_NF", "COD_TRIBUT_BCRED",
    "PCT_COFINS_USADOS", "OBS_ISS_RETIDO", "BLOQ_VENDA_PRAZO", "ESTPECAS_ST", "MARGEM_LUCRO", "SOMA_FRETEPF_ICMRET",
    "OBRIGATORIO_CGCCPF", "USUARIO_NOTIFICACAO_CGCCPF", "OBRIGATORIO_CFOP", "USUARIO_NOTIFICACAO_CFOP",
    "CODFISCAL_OPERACAO_FRANQUIA", "IPI_VENDA", "CODFISCAL_OPERACAO_FRANQUIA_FE", "PROCESSO_DESPESA",
    "ICMS_INTERESTADUAL", "CODFISCAL_OPERACAODE_NFCUPOM", "CODFISCAL_OPERACAOFE_NFCUPOM", "TEMPO_NOTA",
    "CALCULAR_RETENCAO_ISSQN", "IMPRIME_NF_AJUSTE_INV", "DIR_ARQUIVOS_EXPORTACAO", "SEPARAR_NOTAS_PECAS_ST",
    "ALIQUOTA_ISSQN_LEASING", "MODELO_NFPRESTSERV", "BASE_ISSQN_BRUTA", "EMITIR_CONTRANOTA", "PCT_PIS_MAQ_USADA",
    "PCT_COFINS_MAQ_USADA", "ISSQN_MINIMO_RETENCAO", "BLOQUEAR_CLI_VEND_OFI", "BLOQUEAR_CLI_VEND_PEC",
    "BLOQUEAR_CLI_VEND_VEI", "CONTROLA_ECF_SC", "FRETE_RATEADO_NOTA", "OBS_FRETE", "DIR_IMAGEM_CLIENTE",
    "DIR_IMAGEM_NOTA_FISCAL", "TERMINACAO_IMAGEM", "SEPARADOR_IMAGEM", "IMPRIME_NSU", "IMP_VLRBRUTO_NF_ISSRET",
    "EH_ENCERRAMES_CONVERSAO", "LIMPAR_PARAMETROS_CONSULTAS", "IMPNF_PECSERV_FORM_SEPARADO",
    "MODELO_NFENTRADA_VEICULO", "CONTROLA_ECF_MG", "PCT_INSS", "OBS_INSS_RETIDO", "USUARIO_EMAIL", "SENHA_EMAIL",
    "HOST_EMAIL", "PORT_EMAIL", "EMAIL_AGENDA", "HORARIO_BLOQUEIO_INI", "HORARIO_BLOQUEIO_FIM",
    "QTDE_DIAS_PERMITIDOS", "OBS_ICMS_COMO_DESC", "USUARIO_RETORNO", "COD_SERVICO_ISSQN", "COD_CNAE_FISCAL",
    "DEVOLVE_COM_ADJUDICACAO", "VERIFICA_MUNICIPIO", "TROCA_SENHA_PERIODICA", "QTDE_DIAS_TROCA_SENHA",
    "QTDE_DIAS_AVISA_TROCA", "ORDENA_NOTA", "OBS_SUFRAMA", "IMP_VLRBRUTO_NF_INSSRET", "IMP_TOTAL_CST_ALIQICMS_NF",
    "IMPRIME_NFSERVICOS_OUTROFORM", "RATEIO_DESPESA_CONTABIL", "RATEIO_DESPESA_GERENCIAL", "PCT_LIVRE_BD",
    "TAMANHO_MAXIMO_BD", "CONTABILIDADE_SUMARIZADA", "LOGOMARCA", "PRECISA_SECAOOFI_NFDESPESA",
    "PERGUNTA_SEPARA_PECSERV", "GERA_DET_VEICULO", "USUARIO_SMS", "SENHA_SMS", "IMP_TITULOS_VLR_PROPORC",
    "GERA_NRO_CUPOM_RAPIDO", "DET_VEICULOS_USADO", "PERMITE_NF_DESP_CLIENTE", "OBS_DADOS_ADICIONAIS",
    "EXTENSAO_RELATORIO", "PCT_IR_PECAS", "OBS_PCC", "TIPO_MARCA", "NAO_IMP_DADOS_VEIC_OS",
    "PCT_IR_SERVICOS_GOVERNO", "COD_REGIME_TRIBUTARIO", "ENV_HORA_SAIDA", "IMP_DATAHORA_SAIDA",
    "MODELO_FICHA_INDIVIDUAL", "ARREDONDA_ISSQN", "CONSISTE_SIMULACAO_RES", "REVENDA_MONTADORA",
    "USA_CONVENIO_DESPESAS", "OBS_RECIBOS", "BLOQ_VENDA_VEIC_NOVO_OS_INT", "BLOQ_VENDA_VEIC_USADO_OS_INT",
    "HOMOLOGACAO", "NAOTIRA_ICMS_FRETEPF_ICMRET", "PCT_MVA_ICMSST_FPF", "PCT_ALIQICMS_ICMSRET_PF",
    "IMP_OBSERVACAO_REVENDA_NFSE", "INTEGRA_TITULOPGTO_CONT", "QUEBRA_LINHA", "NF_SEM_IMPRIMIR_VAL_IPI",
    "ARRENDONDA_ISSQN", "ARREDONDAMENTO_DECIMAIS", "SELECIONA_MUNICIPIO_ISSQN", "OBRIGAR_FONTE_FORNEC_NFENTRADA",
    "TEMPOESPERA_SAP", "ALTERA_PLANO_CONTAS", "TEMPO_MAXIMO_CANC_NOTA", "QDT_HORAS_DIF_SERVIDOR",
    "ENVIA_QTD_IGUAL_1_DSF", "VER_ORCAMENTO_DESPESA", "IMP_DADOS_DI_NF_SAIDA", "CALCULA_ISSQN_COM_ISSQN_RETIDO",
    "SO_CANCELAR_RPS_VALIDADA", "DIAS_UTILIZAR_NFRETROATIVA", "MODELO_NFRETROATIVA", "PATH_SCHEMA_NFE",
    "IMP_MARCA_AGUA_NOTAS", "UTILIZA_OFFICE_365", "GERA_ISS_NORMAL_COM_ISS_RET", "REALIZA_ASSINATURA",
    "TEMPO_CONSULTA_ENVIO", "EMPRESA_RODAPE_DORVEX", "BLOQ_EMISSAO_DATA_DIF_ATUAL", "CONSISTIR_CNPXML",
    "EXIGE_REFER_CST_PIS_COFINS", "READTIMEOUT", "BLOQ_CLIENTE_OUTROS", "CODIGO_DUPLICATA_ESPECIAL",
    "VAL_MINIMO_RETER_IRRF", "TROCAR_REVENDA_FRENTE_CAIXA", "OBS_SIMPLES_NACIONAL", "TRIBUTA_PCC_VALOR_VENDA",
    "PCC_EMNOME_CLIENTE", "DOWNLOAD_NFE", "CONF_OPERACAO_AUTO", "DOWNLOAD_RAIZ_CNPJ", "PCT_PARTILHA_ICMS_INTER",
    "FORMA_CALC_IMPOSTOS_NT2015_03", "UF_NAO_ACEITAM_ISENTO_NFST", "MODELO_NFDEBITO", "DIR_ARQUIVOS_TXT",
    "WS_PAF_ECF_ENVIAR", "WS_PAF_ECF_CONSULTAR", "WS_PAF_ECF_VALIDAR", "CEST_NCM_DESC_CUPOM",
    "INTEGRA_TITULOPGTO_CONT_CP", "USAR_4DECIMAIS_PECAS", "INTEGRA_DESCONTO_SEPARADO", "IMPRIMIR_ROMANEIO_DANFE",
    "RESPEITA_LIMITE_FUNCIONARIO", "IMPORTAR_DESPESAS_SAIDAS", "CLICAR_UMA_VEZ_NFE", "NFSE_XML_HYUNDAI",
    "OBS_RETENCAO_PIS_COFINS", "USAR_PER_ACRESCIMO_PARTILHA", "FCI_USA_PEPS", "OBS_VERTICAL_DUPL_LASER",
    "OBS_HORIZONTAL_DUPL_LASER", "TIPO_LANCAMENTO_PREVISAO", "INTEGRA_NFDESCLIV_CONT", "IMPEDENFSE_NOME_REVENDA",
    "SUBTRICMSRET_TOTNF_LANCCONTAB", "USAR_CTRL_EXPEDICAO_FCX", "VERIFICA_EMPREV_IMP_ATIVO",
    "ALTERAR_DTA_ENTRADA_SAIDA", "COMO_CALCULAR_ICMS_COMO_DESC", "VALIDA_CHAVE_NFE_ENTRADA", "PCC_REGIME_CAIXA",
    "SUBTRAI_VAL_ISS_BASE_PISCOFINS", "USA_CONTROLE_SENHAS", "NRO_SENHAS_UTILIZADAS", "LIMITE_SENHAS_DIGITADAS",
    "RETER_PISCOFINS_ST_MONO_OP", "INTEGRAR_NF_BRUTO", "WS_CAPTURA_LEADS_ITAU", "CALCULA_SN_TRATAMENTODIF",
    "CONTRIBUINTE_IPI", "REVENDA_VENDE_OUTRA_MARCA", "HABILITA_FECHPERIODO_MENU55845",
    "HABILITA_FECHPERIODO_MENU55859", "DIR_IMAGEM_ITEM", "ICMSRET_ULT_COMPRA_NFTRANSF", "DIR_ARQUIVOS_WEB",
    "SUBTRAI_ICMSST_PIS_COFINS", "TROCA_SENHA_USR_NOVO", "URL_QUOR_DMS", "GRAVA_LANC_CX_NFCANCEL",
    "ICMSDESONERADO_NOVAFORMULA", "BASE_PCC_TPROD_ICMSST", "NAODESCONTAR_ICMSDESONERADO", "UTILIZA_ICMS125_SP",
    "OBS_ITENS_SEM_FCP", "OBS_CAPANF_SEM_FCP", "VALIDA_LANC_CONTRAPARTIDA", "REQUER_TLS_EMAIL",
    "EFDICMSIPI_COMPLETO", "PRECIFICACAO_QUORCOMMERCE", "COEF_PADRAO_QUORCOMMERCE", "USA_LGPD",
    "NAO_PERMITE_LANC_MSM_CONTA", "INTEGRA_IRDESPNOTA_CP", "CONTROLA_MULTI_EMISSOES", "PERMITE_ALTERAR_ENDERECO_NF",
    "VENDE_VEI_INACABADO", "URL_API_QUOR_DMS_PUBLICA", "DTA_ALTERACAO", "PIS_COFINS_NFDESP_CONCILIADOR",
    "TIPO_CC_CTB_IMP_OS", "SOLICITA_FATURAS", "TEMPO_MAX_RETORNO_SEFAZ", "IMPRIME_NFAJUSTE_SAIDA",
    "UTILIZA_PROC_APROVA_USADO", "OBRIGA_APROV_UTILIZ_TRANSAC", "TRANSACAO_APROV_UTILIZACAO", "LOCAL_IMG_LOGO_DANFE",
    "TEXTO_MARCA_DAGUA", "USA_MOV_CENTRO_CUSTO", "UTILIZA_PROC_APROVA_ZERO", "CALCULA_FUNRURAL", "INSS_FUNRURAL",
    "RAT_FUNRURAL", "SENAR_FUNRURAL", "SUBIR_APROVACOES", "APROVACAO_NOVO_PRODUTO", "APROVACAO_NOVO_SERVICO",
    "DADOS_RECEB_BENEF", "VAL_LIMITE_TROCO", "NAO_USA_CONTABILIDADE", "CNPJ_EMPRESA_DESENV",
    "CONSIDERA_DATA_REVENDA_TITULO", "SERVICO_AGRUP_SERV_OS", "DESCR_SERV_AGRUP_SERV_OS", "TIPO_CALC_IR_PEC",
    "TIPO_CALC_IR_SER", "ARREDONDA_TRUNCA_IR", "TIPO_CALC_PCC_SER", "ARREDONDA_TRUNCA_PCC",
    "GERA_LCTO_TRANSITORIO_IMPOSTOS", "HABILITA_BOTAO_ALTPAGTO", "EXCL_PIS_COFINS_SUFRAMA_NORDT", "SERVIDOR_NFE",
    "SERVIDOR_NFE_BKP", "NFE_CERTIFICADO", "NFE_AMBIENTE", "NFE_UF_NORMAL", "NFE_UF_CONTINGENCIA",
    "NFE_ENVIA_EMAIL", "NFE_SERVIDOR_EMAIL", "NFE_PORTA_EMAIL", "NFE_USUARIO_EMAIL", "NFE_SENHA_EMAIL",
    "NFE_ASSUNTO_EMAIL", "NFE_MENSAGEM_EMAIL", "NFE_EMAIL_ENVIO", "IMPRIMIR_DEDUCOES_NFSE",
    "ENVIA_NFE_TRANSPORTADORA", "IMPRIMIR_INFCOMPLEM_OUTRASINF", "NFS_ENVIA_EMAIL", "NFS_SERVIDOR_EMAIL",
    "NFS_PORTA_EMAIL", "NFS_USUARIO_EMAIL", "NFS_SENHA_EMAIL", "NFS_ASSUNTO_EMAIL", "NFS_MENSAGEM_EMAIL",
    "NFS_EMAIL_ENVIO", "NFS_EMAIL_COPIA",
};

}  // namespace

// C++ halves the doubled backslashes, so the mask itself carries one before each dot and before
// the dash, marking them as literal characters and not as mask codes.
const QString TdmGeral::MascaraCNPJ = QStringLiteral("99\\.999\\.999\\.0000\\-00;0;_");
const QString TdmGeral::MascaraHorario = QStringLiteral("!90:00:\\0\\0;1;_");

// Built on the first call and kept for the life of the program, so handing out a reference is
// sound. The order of kReplicados is kept, and the replication statement walks this one list for
// each of its parts, which keeps source and destination columns paired.
const QStringList &TdmGeral::ParametrosReplicados() {
  static const QStringList lista = [] {
    QStringList l;
    for (const char *c : kReplicados) l << QString::fromLatin1(c);
    return l;
  }();
  return lista;
}

// Gives the first column of the first row. Without a row the result is an invalid QVariant, which
// toInt turns into 0 and toString into an empty text. An aggregate such as max over no rows is
// different: it still returns one row, holding null. Callers that must tell the cases apart test
// isValid and isNull.
QVariant TdmGeral::LeAux(const QString &Comando) {
  // cdsAux is shared by the whole module, and its statement is replaced while it is closed. A
  // caller therefore can't use this method in the middle of its own walk over cdsAux: the walk
  // would lose its rows.
  cdsAux.Close();
  // The return value is built before the guard runs, so closing here doesn't disturb it, and a
  // statement that fails to open leaves cdsAux closed as well.
  const auto fecha = qScopeGuard([this] { cdsAux.Close(); });
  cdsAux.SetCommandText(Comando);
  cdsAux.Open();
  if (cdsAux.IsEmpty()) return {};
  return cdsAux.Fields(0).Value();
}

// --- the family ----------------------------------------------------------------------------

void TdmGeral::InstalaCadastros() {
  const TCadastro cadastros[] = {
      {{&cdsEstado}, "GER_ESTADO", {"UF"}},
      {{&cdsMarca, &cdsMarcaCumpas}, "GER_MARCA", {"MARCA"}},
      {{&cdsMenu}, "GER_MENU", {"MENU"}},
      {{&cdsImpressora}, "GER_IMPRESSORA", {"EMPRESA", "REVENDA", "IMPRESSORA"}},
      {{&cdsICMSSimplesNac}, "FAT_ICMS_SIMPLES_NACIONAL", {"EMPRESA", "REVENDA", "ANO", "MES"}},
      {{&cdsObservacaoPadrao}, "GER_OBSERVACAO_PADRAO", {"EMPRESA", "REVENDA", "OBSERVACAO_PADRAO"}},
      {{&cdsTipoVia}, "GER_TIPOVIA", {"TIPOVIA"}},
      {{&cdsDepartamento}, "GER_DEPARTAMENTO", {"EMPRESA", "REVENDA", "DEPARTAMENTO"}},
      {{&cdsDocumento}, "GER_DOCUMENTO", {"EMPRESA", "DOCUMENTO"}},
      {{&cdsCodigoTributacao, &cdsCodigoTributacaoSai, &cdsCodigoTributacaoBonif}, "GER_CODIGO_TRIBUTACAO",
       {"EMPRESA", "CODIGO_TRIBUTACAO"}},
      // The tax-reform CST lists share the tax codes' handlers; their rows are GER_CST's.
      {{&cdsCSTCBSIBS, &cdsCSTIS}, "GER_CST", {"ID_CST"}},
      {{&cdsMntNumerador}, "GER_NUMERADOR", {"EMPRESA", "REVENDA", "NUMERADOR", "TABELA"}},
      {{&cdsEmpresa}, "GER_EMPRESA", {"EMPRESA"}},
      {{&cdsRevenda, &cdsRevendaAtual}, "GER_REVENDA", {"EMPRESA", "REVENDA"}},
  };
  for (const TCadastro &c : cadastros) {
    const QString tabela = QString::fromLatin1(c.Tabela);
    const QStringList chave = c.Chave;
    for (data::ClientDataSet *ds : c.Datasets) {
      // Table name and key are captured by value: the array and the loop variables are gone by the
      // time the handler runs.
      ds->BeforePost = [tabela, chave](data::ClientDataSet &d) { ServicosGerais::LogAntesDeGravar(d, tabela, chave); };
      ds->AfterPost = ServicosGerais::AplicaGravacaoComLog;
      // After the deletion the row can no longer be read from the dataset, so it is copied
      // beforehand into cdsLcDelete, and AfterDelete writes the log from that copy. One holder
      // serves all these datasets, so each deletion has to finish its pair of events before the
      // next one begins.
      ds->BeforeDelete = [this](data::ClientDataSet &d) { ServicosGerais::CopiaAntesDeExcluir(d, cdsLcDelete); };
      ds->AfterDelete = [this, tabela, chave](data::ClientDataSet &d) {
        ServicosGerais::AplicaExclusaoComLog(d, cdsLcDelete.get(), tabela, chave);
      };
    }
  }
  // The test on the name lets this method run again without adding the index a second time.
  if (!cdsMenu.IndexNames().contains(QStringLiteral("IDX_MENU"))) {
    cdsMenu.AddIndex(QStringLiteral("IDX_MENU"), QStringLiteral("MENU"), data::IxPrimary | data::IxUnique);
    cdsMenu.SetIndexName(QStringLiteral("IDX_MENU"));
  }
  // These two replace the common handlers set in the loop; AfterPost and AfterDelete of the menu
  // stay the common ones, so both replacements must still prepare the log or the copy those
  // expect.
  cdsMenu.BeforePost = [this](data::ClientDataSet &d) { cdsMenuBeforePost(d); };
  cdsMenu.BeforeDelete = [this](data::ClientDataSet &d) { cdsMenuBeforeDelete(d); };
  cdsMntNumerador.BeforePost = [this](data::ClientDataSet &d) { cdsMntNumeradorBeforePost(d); };
  // The handler is a static member, so its address is enough and no object is captured.
  for (data::ClientDataSet *d : {&cdsCodigoTributacao, &cdsCodigoTributacaoSai, &cdsCodigoTributacaoBonif,
                                 &cdsCSTCBSIBS, &cdsCSTIS})
    d->OnReconcileError = &TdmGeral::cdsCodigoTributacaoReconcileError;

  cdsGrupo.AfterScroll = [this](data::ClientDataSet &d) { cdsGrupoAfterScroll(d); };
  // This slot takes the place of the general before-open step, which is why cdsGrupoMenuBeforeOpen
  // calls that step itself. The same holds for cdsRevendaBeforeOpen.
  cdsGrupoMenu.BeforeOpen = [this](data::ClientDataSet &d) { cdsGrupoMenuBeforeOpen(d); };
  cdsGrupoMenu.AfterInsert = [this](data::ClientDataSet &d) { cdsGrupoMenuAfterInsert(d); };
  for (data::ClientDataSet *d : {&cdsMotivo, &cdsMotivo1})
    d->AfterInsert = [](data::ClientDataSet &ds) { ds.SetFieldValues(QStringLiteral("TIPO_MOTIVO"), QStringLiteral("T")); };
  cdsServidorNFe.AfterInsert = [](data::ClientDataSet &ds) {
    ds.SetFieldValues(QStringLiteral("CRIADO"), QStringLiteral("N"));
    ds.SetFieldValues(QStringLiteral("ATIVO"), QStringLiteral("N"));
  };
  for (data::ClientDataSet *d : {&cdsDepartamento, &cdsCadDepartamento, &cdsConDepartamento})
    d->AfterInsert = [this](data::ClientDataSet &ds) { cdsDepartamentoAfterInsert(ds); };
  cdsCadDepartamento.BeforePost = &TdmGeral::cdsCadDepartamentoBeforePost;
  cdsDocumento.AfterInsert = [this](data::ClientDataSet &d) { cdsDocumentoAfterInsert(d); };
  cdsRomaneioUsuario.BeforePost = &TdmGeral::cdsRomaneioUsuarioBeforePost;

  // FindField answers null when the query brings no USUARIO column, and the width is then left
  // alone. The lambda captures nothing, so copying it into the handlers below keeps nothing of
  // this method alive.
  const auto largura = [](data::ClientDataSet &ds) {
    if (data::Field *f = ds.FindField(QStringLiteral("USUARIO"))) f->DisplayWidth = 7;
  };
  for (data::ClientDataSet *d : {&cdsUsuarioCon, &cdsUsuarioConAlt, &cdsUsuarioConUsuLog,
                                 &cdsUsuarioConfirmacaoEntrega, &cdsUsuario})
    d->AfterOpen = largura;
  // The system sets the width on cdsUsuario when cdsUsuarioV opens.
  cdsUsuarioV.AfterOpen = [this, largura](data::ClientDataSet &ds) {
    for (int i = 0; i < ds.FieldCount(); ++i) ds.Fields(i).ReadOnly = true;
    largura(cdsUsuario);
  };
  // With change logging off, edits to these rows are not kept as pending changes. It is set after
  // each open, so a reopened dataset gets it again.
  for (data::ClientDataSet *d : {&cdsBuscaCliente, &cdsDigitroStatus})
    d->AfterOpen = [](data::ClientDataSet &ds) { ds.SetLogChanges(false); };

  // Companies and dealerships.
  cdsEmpresa.AfterScroll = [this](data::ClientDataSet &d) { cdsEmpresaAfterScroll(d); };
  // The common AfterPost from the loop stays in force for companies. For dealerships both post
  // events are replaced: cdsRevendaBeforePost puts the log off and cdsRevendaAfterPost writes it
  // together with the dependent updates. Their delete events stay the common ones.
  cdsEmpresa.BeforePost = [this](data::ClientDataSet &d) { cdsEmpresaBeforePost(d); };
  cdsRevenda.BeforeOpen = [this](data::ClientDataSet &d) { cdsRevendaBeforeOpen(d); };
  cdsRevenda.AfterInsert = [this](data::ClientDataSet &d) { cdsRevendaAfterInsert(d); };
  cdsRevenda.BeforePost = [this](data::ClientDataSet &d) { cdsRevendaBeforePost(d); };
  cdsRevenda.AfterPost = [this](data::ClientDataSet &d) { cdsRevendaAfterPost(d); };
}

// An item can't be switched off while items under it are still active. The test looks at the value
// being posted and not at whether it changed, so any post of an item with ATIVO at N is checked.
// The log call comes last, so a refused item leaves nothing prepared for the log.
void TdmGeral::cdsMenuBeforePost(data::ClientDataSet &DataSet) {
  const data::Field *ativo = DataSet.FindField(QStringLiteral("ATIVO"));
  if (ativo && ativo->AsString() == u"N") {
    // Inactive children don't count: an item with three children, one of them active, is refused
    // with [1], and passes once that one is switched off too.
    const int ativos = LeAux(QStringLiteral("select count(distinct MENU) from GER_MENU where MENU_PAI = ") +
                             Texto(DataSet, "MENU") + QStringLiteral(" and ATIVO = 'S'"))
                           .toInt();
    if (ativos > 0) {
      DataSet.Cancel();  // the item's edits go
      Recusa(QStringLiteral("Este item de menu possui [%1] sub-menus. Impossível Desativá-lo").arg(ativos));
    }
  }
  ServicosGerais::LogAntesDeGravar(DataSet, QStringLiteral("GER_MENU"), {QStringLiteral("MENU")});
}

// A menu item may go once nothing refers to it. Unlike switching off, the first count takes
// inactive children too, since their MENU_PAI would point at a missing item. The copy for the log
// is taken after the three counts, so a refused deletion copies nothing.
void TdmGeral::cdsMenuBeforeDelete(data::ClientDataSet &DataSet) {
  const QString menu = Texto(DataSet, "MENU");
  const struct {
    const char *Comando, *Aviso;
  } contagens[] = {
      {"select count(distinct MENU) from GER_MENU where MENU_PAI = ",
       "Este item de menu possui [%1] sub-menus. Impossível excluir."},
      {"select count(distinct GRUPO) from GER_GRUPO_MENU where MENU = ",
       "Este item de menu está liberado para [%1] Grupos de Usuários. Impossível excluir."},
      {"select count(distinct USUARIO) from GER_USUARIO_MENU where MENU = ",
       "Este item de menu está liberado para [%1] Usuários. Impossível excluir."},
  };
  // The first count above zero ends the deletion, so the user sees one reason at a time: children
  // first, then groups, then users.
  for (const auto &c : contagens) {
    const int n = LeAux(QString::fromLatin1(c.Comando) + menu).toInt();
    // The notices hold accented letters in UTF-8, and fromLatin1 would break each of those into
    // two characters. The statements are plain ASCII, so either conversion suits them.
    if (n > 0) Recusa(QString::fromUtf8(c.Aviso).arg(n));
  }
  ServicosGerais::CopiaAntesDeExcluir(DataSet, cdsLcDelete);
}

// Refuses a next number that the table has already reached. The highest number in use is read from
// the table the row names, then compared with PROXIMO_NUMERO. Apart from GER_USUARIO, a table or
// column the catalogue doesn't list leaves the number unmeasured, and the row goes straight to the
// log.
void TdmGeral::cdsMntNumeradorBeforePost(data::ClientDataSet &DataSet) {
  TAplicacao &apl = ContextoAplicacao();
  // Trimmed and in upper case, so that a name typed as " ger_usuario" still matches the
  // comparisons and the catalogue look-ups below. The row itself keeps what was typed.
  const QString tabela = runtime::Trim(Texto(DataSet, "TABELA")).toUpper();
  const QString numerador = runtime::Trim(Texto(DataSet, "NUMERADOR")).toUpper();
  const bool usuarios = tabela == u"GER_USUARIO";
  // Both names are pasted into the statement: only a table and a column the catalogue knows.
  data::Connection &con = Conexao().SQLConnection;
  const QString banco = apl.BancoDados();
  const bool existe = UGravaBanco::TabelaExiste(con, banco, tabela);
  // The table test comes first, so no column is looked up in a table that doesn't exist. The
  // EMPRESA and REVENDA answers decide further down how the maximum is narrowed.
  const auto coluna = [&](const QString &c) { return existe && UGravaBanco::ColunaExiste(con, banco, tabela, c); };
  const bool temEmpresa = coluna(QStringLiteral("EMPRESA")), temRevenda = coluna(QStringLiteral("REVENDA"));
  const bool temNumerador = existe ? coluna(numerador) : usuarios;
  if (temNumerador) {
    // The numbers the row hands out are its own company's and dealership's: a numerator of another
    // dealership than the one logged in is measured against that dealership's numbers.
    const auto chave = [&DataSet](const char *Campo, int Contexto) {
      const data::Field *f = DataSet.FindField(QString::fromLatin1(Campo));
      return N(f && !f->IsNull() ? f->AsInteger() : Contexto);
    };
    // A row for company 2, dealership 3 is measured against 2 and 3 even when the user is logged
    // in at 1 and 1. The logged-in pair steps in for a column that is missing or null.
    const QString e = chave("EMPRESA", apl.Empresa()), r = chave("REVENDA", apl.Revenda());
    QString comando;
    // Coupon numbers are measured on the invoice headers, where they stand as the invoice number
    // of series ECF, and only with transactions of type S. The table named in the row is not read
    // for them.
    if (numerador == u"NUMERO_CUPOM") {
      comando = QStringLiteral(
                    "select max(FMC.NUMERO_NOTA_FISCAL) NUMERO from FAT_MOVIMENTO_CAPA FMC inner join FAT_TIPO_TRANSACAO "
                    "FTT on (FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO) where FMC.EMPRESA = ") +
                e + QStringLiteral(" and FMC.REVENDA = ") + r +
                QStringLiteral(" and FMC.SERIE_NOTA_FISCAL = 'ECF' and FTT.TIPO = 'S'");
    } else {
      // The filter follows the columns the table has: with both, the numbers of one dealership;
      // with EMPRESA alone, those of the whole company; otherwise the maximum runs over the entire
      // table.
      comando = QStringLiteral(" select max(") + numerador + QStringLiteral(") NUMERO") + QStringLiteral(" from ") + tabela;
      if (temEmpresa && temRevenda)
        comando += QStringLiteral(" where EMPRESA = ") + e + QStringLiteral("   and REVENDA = ") + r;
      else if (temEmpresa)
        comando += QStringLiteral(" where EMPRESA = ") + e;
    }
    // The next number must lie above the highest in use: with 500 in the table, 500 is refused
    // with [500] in the message and 501 passes. An empty table gives a null maximum, so any number
    // is accepted. Both sides are 64-bit, so large numbers are compared whole.
    const QVariant numero = LeAux(comando);
    if (numero.isValid() && !numero.isNull() &&
        numero.toLongLong() >= DataSet.FieldByName(QStringLiteral("PROXIMO_NUMERO")).AsLargeInt())
      Recusa(QStringLiteral("Número menor que o mínimo [%1] aceitável para esta tabela").arg(numero.toLongLong()));
  }
  ServicosGerais::LogAntesDeGravar(DataSet, QStringLiteral("GER_NUMERADOR"),
                                   {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("NUMERADOR"),
                                    QStringLiteral("TABELA")});
}

void TdmGeral::cdsCodigoTributacaoReconcileError(data::ClientDataSet &DataSet, data::ReconcileError &E,
                                                 data::UpdateKind UpdateKind, data::ReconcileAction &Action) {
  // The text is folded to upper case first, so the word is found however the database writes it. A
  // check failure ends here with its own message; other errors go to the general treatment.
  if (E.Message().toUpper().contains(QStringLiteral("CHECK"))) {
    UAplicacao::MensagemDlg(QStringLiteral("Execute o scrip complementar da versão 2.07."), dialogs::Kind::Error,
                            dialogs::Button::Ok);
    return;
  }
  ReconcileError::TrataErroReconciliacao(DataSet, UpdateKind, E);  // the answer stays out, as the system does
  (void)Action;
}

// Brings the menus of the group the cursor has moved to. The detail is closed first because a new
// GRUPO takes effect on the next opening, and that opening passes through cdsGrupoMenuBeforeOpen,
// which sets the parameter again from the same row.
void TdmGeral::cdsGrupoAfterScroll(data::ClientDataSet &DataSet) {
  cdsGrupoMenu.Close();
  cdsGrupoMenu.ParamByName(QStringLiteral("GRUPO")).SetAsInteger(DataSet.FieldByName(QStringLiteral("GRUPO")).AsInteger());
  cdsGrupoMenu.Open();
}

// Also covers a detail list opened on its own, without a scroll in the group list: the master is
// then opened first, because the parameter is read from its current row.
void TdmGeral::cdsGrupoMenuBeforeOpen(data::ClientDataSet &DataSet) {
  TModuloCliente::cdsPadraoBeforeOpen(DataSet);
  if (!cdsGrupo.Active()) cdsGrupo.Open();
  DataSet.ParamByName(QStringLiteral("GRUPO")).SetAsInteger(cdsGrupo.FieldByName(QStringLiteral("GRUPO")).AsInteger());
}

// The new row takes the group of the master's current row; without it the row would belong to no
// group and the filter by GRUPO would not bring it back.
void TdmGeral::cdsGrupoMenuAfterInsert(data::ClientDataSet &DataSet) {
  DataSet.SetFieldValues(QStringLiteral("GRUPO"), cdsGrupo.FieldByName(QStringLiteral("GRUPO")).Value());
}

// Answers S for an exact S and N for the rest: a null column, a lower-case letter or a dealership
// without a row. The caller can thus store the answer as a flag without testing it.
QString TdmGeral::BuscaNfeEnviaPdfRevenda() {
  TAplicacao &apl = ContextoAplicacao();
  const QVariant v = LeAux(QStringLiteral("select NFE_ENVIA_PDF from GER_REVENDA  where EMPRESA = ") + N(apl.Empresa()) +
                           QStringLiteral(" and   REVENDA = ") + N(apl.Revenda()));
  return v.toString() == u"S" ? QStringLiteral("S") : QStringLiteral("N");
}

// A new department starts with the PDF setting of the logged-in dealership. Each insert runs a
// query through cdsAux, so rows must not be inserted from within a walk over it.
void TdmGeral::cdsDepartamentoAfterInsert(data::ClientDataSet &DataSet) {
  DataSet.SetFieldValues(QStringLiteral("COBRA_TAXA"), QStringLiteral("N"));
  DataSet.SetFieldValues(QStringLiteral("NFE_ENVIA_PDF"), BuscaNfeEnviaPdfRevenda());
}

void TdmGeral::cdsDocumentoAfterInsert(data::ClientDataSet &DataSet) {
  DataSet.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(ContextoAplicacao().Empresa());
  DataSet.SetFieldValues(QStringLiteral("TIPO"), QStringLiteral("C"));
}

// The default is put in at post time and only into a null field, so a value chosen while editing
// stays.
void TdmGeral::cdsCadDepartamentoBeforePost(data::ClientDataSet &DataSet) {
  data::Field &modalidade = DataSet.FieldByName(QStringLiteral("MODALIDADE"));
  if (modalidade.IsNull()) modalidade.SetAsString(QStringLiteral("V"));
}

// Each name serves twice: as written for the query parameter and in upper case for the field, so
// "Empresa" fills EMPRESA from the parameter Empresa. A new row thus falls under the filter the
// list was opened with. A field that already has a value, zero included, is kept.
void TdmGeral::cdsRomaneioUsuarioBeforePost(data::ClientDataSet &DataSet) {
  for (const char *c : {"Empresa", "Revenda", "Usuario"}) {
    const QString nome = QString::fromLatin1(c);
    data::Field &f = DataSet.FieldByName(nome.toUpper());
    if (f.IsNull()) f.SetAsInteger(DataSet.ParamByName(nome).AsInteger());
  }
}

// --- companies and dealerships -------------------------------------------------------------

void TdmGeral::cdsEmpresaAfterScroll(data::ClientDataSet &DataSet) {
  if (bPvAbrindoRevenda) return;  // the dealership list is opening this one
  TAplicacao &apl = ContextoAplicacao();
  const int empresa = DataSet.FieldByName(QStringLiteral("EMPRESA")).AsInteger();
  cdsRevenda.Close();
  cdsRevenda.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa);
  // The dealership list reads its company from the context while it opens.
  const int anterior = apl.Empresa();
  // Set up before the switch, so an opening that throws still gives the user's own company back to
  // the context.
  const auto volta = qScopeGuard([&apl, anterior] { apl.SetEmpresa(anterior); });
  apl.SetEmpresa(empresa);
  cdsRevenda.Open();
}

void TdmGeral::cdsEmpresaBeforePost(data::ClientDataSet &DataSet) {
  if (!cdsRevenda.Active()) cdsRevenda.Open();
  // A company without dealerships in the list is posted without preparing a log entry here.
  if (cdsRevenda.IsEmpty()) return;
  ServicosGerais::LogAntesDeGravar(DataSet, QStringLiteral("GER_EMPRESA"), {QStringLiteral("EMPRESA")});
}

// The two lists can each open the other. If the company list is closed, it is opened first and
// placed on the context's company; if it is active, this is usually the opening that
// cdsEmpresaAfterScroll asked for, and the context already holds the scrolled company.
void TdmGeral::cdsRevendaBeforeOpen(data::ClientDataSet &DataSet) {
  TModuloCliente::cdsPadraoBeforeOpen(DataSet);
  TAplicacao &apl = ContextoAplicacao();
  if (!cdsEmpresa.Active()) {
    // Opening and positioning the company list fire its scroll handler, which would close and
    // reopen the very list now opening. The flag makes that handler return, and it falls back to
    // its former value at the end of the block, also on an exception.
    QScopedValueRollback<bool> abrindo(bPvAbrindoRevenda, true);
    cdsEmpresa.Open();
    cdsEmpresa.Locate(QStringLiteral("EMPRESA"), apl.Empresa());
  }
  DataSet.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(apl.Empresa());
}

// Fills the defaults of a new dealership of the company in hand. The CNPJ starts with the root of
// dealership 1, since cdsRevendaBeforePost will ask for the same root throughout the company; when
// there is no dealership 1 yet, the field starts empty.
void TdmGeral::cdsRevendaAfterInsert(data::ClientDataSet &DataSet) {
  const QString empresa = cdsEmpresa.FieldByName(QStringLiteral("EMPRESA")).AsString();
  const QVariant cnpj = LeAux(QStringLiteral("select CNPJ from GER_REVENDA  where EMPRESA = ") + N(empresa.toInt()) +
                              QStringLiteral(" and   REVENDA = 1"));
  const QString raiz = cnpj.isValid() ? TAplicacao::BuscaCnpjBase(cnpj.toString()) : QString();
  DataSet.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa.toInt());
  DataSet.FieldByName(QStringLiteral("DTA_PROCESSAMENTO")).SetAsDateTime(runtime::Date());
  for (const char *c : {"DESC_ICMS", "SEPARAR_NOTAS_PECAS_ST", "BLOQ_VENDA_VEIC_NOVO_OS_INT",
                        "BLOQ_VENDA_VEIC_USADO_OS_INT", "CDCI_AUTOMATICO", "ESTPECAS_ST", "SOMA_FRETEPF_ICMRET"})
    DataSet.FieldByName(QString::fromLatin1(c)).SetAsString(QStringLiteral("N"));
  DataSet.FieldByName(QStringLiteral("CNPJ")).SetAsString(raiz);
  for (const char *c : {"PCT_IR", "PCT_IR_SERVICOS_GOVERNO", "PCT_ISSQN", "PCT_PIS", "PCT_COFINS", "MARGEM_LUCRO"})
    DataSet.FieldByName(QString::fromLatin1(c)).SetAsFloat(0);
  // Unlike the fields above, this one is treated as optional: a dataset without the column simply
  // goes without the default.
  if (data::Field *f = DataSet.FindField(QStringLiteral("EH_ENCERRAMES_CONVERSAO"))) f->SetAsString(QStringLiteral("S"));
}

// Checks run from the cheapest to the widest: the CNPJ by itself, its root against the other
// dealerships, then the settings the chat integration needs. Each failure throws, so AdiaLog at
// the end is reached by an accepted row only.
void TdmGeral::cdsRevendaBeforePost(data::ClientDataSet &DataSet) {
  const QString cnpj = Texto(DataSet, "CNPJ");
  if (!ZynUtils::ValidaCNPJ(cnpj)) Recusa(QStringLiteral("CNPJ informado não é válido."));

  // The root is compared with the other dealerships only: the stored row being edited is the
  // CNPJ the user is correcting, so a company's only dealership can still take another root.
  const QString raiz = TAplicacao::BuscaCnpjBase(cnpj);
  const int empresa = DataSet.FieldByName(QStringLiteral("EMPRESA")).AsInteger();
  QString outras = QStringLiteral("select CNPJ from GER_REVENDA where EMPRESA = ") + N(empresa);
  // Editing dealership 2 of company 5 adds "and REVENDA <> 2". The old values are used because the
  // table still holds the row under its stored key, even if the user has just renumbered it. An
  // inserted row, or one moved here from another company, has no stored row in this company, so
  // nothing is left out.
  if (DataSet.State() == data::DataSetState::Edit &&
      DataSet.FieldByName(QStringLiteral("EMPRESA")).OldValue().toInt() == empresa)
    outras += QStringLiteral(" and REVENDA <> ") + N(DataSet.FieldByName(QStringLiteral("REVENDA")).OldValue().toInt());
  cdsAux.Close();
  {
    // Recusa throws from inside the loop below, and the guard closes cdsAux on that way out too.
    // LeAux doesn't serve here, as it reads a single row and this check needs them all.
    const auto fecha = qScopeGuard([this] { cdsAux.Close(); });
    cdsAux.SetCommandText(outras);
    cdsAux.Open();
    // One differing root is enough to refuse. A company's first dealership meets no rows, so its
    // root is accepted and becomes the one later dealerships must share.
    for (cdsAux.First(); !cdsAux.Eof(); cdsAux.Next())
      if (TAplicacao::BuscaCnpjBase(cdsAux.Fields(0).AsString()) != raiz)
        Recusa(QStringLiteral("[Erro 2011] Parte inicial do CNPJ deve ser igual em todas as revendas cadastradas."),
               dialogs::Kind::Error);
  }

  const data::Field *flyChat = DataSet.FindField(QStringLiteral("USA_INTEGRACAO_FLYCHAT"));
  if (flyChat && flyChat->AsString() == u"S") {
    // What is missing is gathered before refusing, so the user gets the full list in one message.
    // A user or department of zero counts as not filled in.
    QString faltam;
    if (Texto(DataSet, "TIPO_TRANSACAO_FLYCHAT").isEmpty()) faltam += QStringLiteral("Tipos de Transação na aba FlyChats.\r\n");
    if (DataSet.FieldByName(QStringLiteral("USUARIO_FLYCHAT")).AsInteger() == 0)
      faltam += QStringLiteral("Usuário na aba FlyChats.\r\n");
    if (Texto(DataSet, "VENDEDORES_FLYCHAT").isEmpty()) faltam += QStringLiteral("Vendedores na aba FlyChats.\r\n");
    if (DataSet.FieldByName(QStringLiteral("DEPARTAMENTO_FLYCHAT")).AsInteger() == 0)
      faltam += QStringLiteral("Departamento na aba FlyChats.\r\n");
    if (!faltam.isEmpty())
      Recusa(QStringLiteral("ATENÇÃO. É necessário informar os campos abaixo: ") + QStringLiteral("\r\n") + faltam);
  }
  // The log entry is put off here because cdsRevendaAfterPost writes it through AplicaComLog,
  // along with the updates that depend on the row.
  ServicosGerais::AdiaLog(DataSet, QStringLiteral("GER_REVENDA"), {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA")});
}

// Runs the work that hangs on a saved dealership, in order: e-commerce dates,
// executive-information link, head office, replication. What the steps need from the row is read
// into locals beforehand, so they don't depend on the dataset once the row is being applied.
void TdmGeral::cdsRevendaAfterPost(data::ClientDataSet &DataSet) {
  TAplicacao &apl = ContextoAplicacao();
  // The pricing as it was before the change log, read now that the record is posted.
  const auto mudou = [&DataSet](const char *Campo) {
    const data::Field &f = DataSet.FieldByName(QString::fromLatin1(Campo));
    return f.Value() != f.OldValue();
  };
  // Evaluated before AplicaComLog, while the old values can still be compared with the new. The
  // price dates are touched only when one of these two settings differs; saving the dealership for
  // another reason leaves them as they are.
  const bool ecommerce = mudou("COEF_PADRAO_QUORCOMMERCE") || mudou("PRECIFICACAO_QUORCOMMERCE");
  const int empresa = DataSet.FieldByName(QStringLiteral("EMPRESA")).AsInteger();
  const int revenda = DataSet.FieldByName(QStringLiteral("REVENDA")).AsInteger();
  const bool matriz = Texto(DataSet, "EMPRESA_REVENDA_MATRIZ") == u"S";
  QStringList falhas;
  // The row is already taken as written when these run: a step that fails is told, never raised,
  // so that the row and the other steps still commit.
  const auto passo = [&falhas](const QString &Falha, const std::function<void()> &Passo) {
    try {
      Passo();
    } catch (const std::exception &e) {
      falhas << Falha + data::ErrorText(e);
    }
  };
  ServicosGerais::AplicaComLog(DataSet, [&] {
    if (ecommerce)
      passo(QStringLiteral("Não foi possível marcar a alteração de preços do e-commerce: "),
            [&] { AtualizaDataAlteracaoEcommerce(empresa, revenda); });
    if (apl.Sistema() != u"NFE")
      passo(QStringLiteral("Não foi possível vincular a revenda às informações executivas: "),
            [&] { LimpaRevendaEIS(empresa, revenda, iPbEmpresaEIS, iPbRevendaEIS); });
    TdmConexao &con = Conexao();
    // One statement without a where clause rewrites the mark in the whole table: with 2 and 3
    // posted as head office, that row gets S and all the others, in whatever company, get N. There
    // is thus one head office at most afterwards. Posting a dealership not marked S doesn't run
    // it, so the mark elsewhere stays.
    if (matriz &&
        !con.ExecutaDML(QStringLiteral("update GER_REVENDA set EMPRESA_REVENDA_MATRIZ = case when EMPRESA = ") +
                        N(empresa) + QStringLiteral(" and REVENDA = ") + N(revenda) +
                        QStringLiteral(" then 'S' else 'N' end")))
      falhas << QStringLiteral("Não foi possível marcar a revenda matriz: ") + con.GetMensagemErro();
    // The provider may be unset, and calling it then would fail, hence the test. The replication
    // reads the source settings from the table and not from the dataset, so it has to come after
    // the row has been written.
    if (ServicosGerais::EmpresasDuplicacao)
      for (int destino : ServicosGerais::EmpresasDuplicacao(empresa)) {
        if (destino < 1) continue;
        QString erro;
        // Each destination is tried on its own: a failure adds its line and the loop goes on to
        // the next company.
        if (!ReplicaParametrosRevenda(empresa, revenda, destino, erro))
          falhas << QStringLiteral("Não foi possível replicar os parâmetros da revenda para a empresa %1: %2")
                        .arg(destino)
                        .arg(erro);
      }
  });
  // Shown after AplicaComLog has returned, so that a message waiting for an answer doesn't hold up
  // the work in progress.
  if (!falhas.isEmpty()) UAplicacao::MensagemDlg(falhas.join(QStringLiteral("\r\n")), dialogs::Kind::Error, dialogs::Button::Ok);
}

// --- the executive-information link --------------------------------------------------------

void TdmGeral::LimpaRevendaEIS(int E, int R, int EE, int ER) {
  cdsRevendaEIS.Close();
  cdsRevendaEIS.SetCommandText(QStringLiteral(" select *                   from EIS_REVENDA        where EMPRESA_VELTRA = ") +
                               N(E) + QStringLiteral("    and REVENDA_VELTRA = ") + N(R));
  cdsRevendaEIS.Open();
  // Every code of the register that stands for the dealership lets it go: one left linked would
  // still carry its figures beside the code it moves to.
  data::ForEachRecord(cdsRevendaEIS, [this] {
    cdsRevendaEIS.Edit();
    // Zero in both columns marks a code with no dealership behind it. The register row itself
    // stays, with its own EMPRESA and REVENDA.
    cdsRevendaEIS.FieldByName(QStringLiteral("EMPRESA_VELTRA")).SetAsInteger(0);
    cdsRevendaEIS.FieldByName(QStringLiteral("REVENDA_VELTRA")).SetAsInteger(0);
    cdsRevendaEIS.Post();
  });
  AtualizaRevendaEIS(E, R, EE, ER);
}

// Makes the row EE, ER point at the dealership E, R, creating it if needed. A row already linked
// to another dealership is taken over, since the link columns are simply overwritten.
// LimpaRevendaEIS runs first, so no second row keeps pointing at E, R.
void TdmGeral::AtualizaRevendaEIS(int E, int R, int EE, int ER) {
  if (EE <= 0 || ER <= 0) return;
  cdsRevendaEIS.Close();
  cdsRevendaEIS.SetCommandText(QStringLiteral(" select *              from EIS_REVENDA   where EMPRESA =   ") + N(EE) +
                               QStringLiteral("    and REVENDA =   ") + N(ER));
  cdsRevendaEIS.Open();
  if (!cdsRevendaEIS.IsEmpty()) {
    cdsRevendaEIS.Edit();
  } else {
    // The company row is created before the dealership row that refers to it. isValid is false
    // only when the query found no row, which is exactly the case to insert.
    if (!LeAux(QStringLiteral(" select EMPRESA from EIS_EMPRESA where EMPRESA = ") + N(EE)).isValid()) {
      TdmConexao &con = Conexao();
      // ExecutaDML reports failure by its result; it is turned into an exception here so that the
      // step in cdsRevendaAfterPost stops and its text reaches the user.
      if (!con.ExecutaDML(QStringLiteral(" insert into EIS_EMPRESA (EMPRESA) values (") + N(EE) + QStringLiteral(") ")))
        throw runtime::Exception(con.GetMensagemErro());
    }
    cdsRevendaEIS.Append();
  }
  // Written on both paths: an appended row needs its key, and an edited one gets the same values
  // back.
  cdsRevendaEIS.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(EE);
  cdsRevendaEIS.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(ER);
  cdsRevendaEIS.FieldByName(QStringLiteral("EMPRESA_VELTRA")).SetAsInteger(E);
  cdsRevendaEIS.FieldByName(QStringLiteral("REVENDA_VELTRA")).SetAsInteger(R);
  cdsRevendaEIS.Post();
}

// Stamps the items, kits and groups of the e-commerce integration with the current time. A -1
// stands for the logged-in company or dealership, each on its own. Items and groups are limited to
// the dealership, kits to the company alone. An item index that is null counts the same as 0.
void TdmGeral::AtualizaDataAlteracaoEcommerce(int Empresa, int Revenda) {
  TAplicacao &apl = ContextoAplicacao();
  TdmConexao &con = Conexao();
  const QString e = N(Empresa == -1 ? apl.Empresa() : Empresa), r = N(Revenda == -1 ? apl.Revenda() : Revenda);
  // Only the parts the dealership holds are stamped: a part integrated for the dealership but
  // without its dealership row is not priced there.
  const QString comandos[] = {
      QStringLiteral(" WHERE (INDICE_QUORCOMMERCE IS NULL OR INDICE_QUORCOMMERCE = 0)   AND EMPRESA = ") + e +
          QStringLiteral("   AND ITEM_ESTOQUE in ( SELECT DISTINCT PIR.ITEM_ESTOQUE   FROM PEC_ITEM_REVENDA PIR   LEFT "
                         "JOIN PEC_ITEM_ESTOQUE PIE ON (PIE.EMPRESA = PIR.EMPRESA AND PIE.ITEM_ESTOQUE = "
                         "PIR.ITEM_ESTOQUE)  WHERE PIR.EMPRESA = ") +
          e + QStringLiteral("    AND PIR.REVENDA = ") + r +
          QStringLiteral("    AND PIR.ITEM_ESTOQUE IN ( SELECT PII.ITEM_ESTOQUE FROM PEC_ITENS_INTEGRADOS PII WHERE "
                         "PII.EMPRESA = ") +
          e + QStringLiteral(" AND PII.REVENDA = ") + r + QStringLiteral(" AND PII.INTEGRADO = 'S'))"),
      QStringLiteral(" WHERE KIT_ATIVO = 'S'   AND EMPRESA = ") + e +
          QStringLiteral("   AND KIT IN ( SELECT DISTINCT KIT FROM PEC_KITS_INTEGRADOS PKI WHERE PKI.EMPRESA = ") + e +
          QStringLiteral(" AND PKI.INTEGRADO = 'S')"),
      QStringLiteral(" WHERE EMPRESA = ") + e + QStringLiteral("  AND REVENDA = ") + r,
  };
  // Paired by position with comandos: the opening of entry i ends just before the time, and the
  // condition of entry i follows it. A statement added to one list needs its partner at the same
  // place in the other, and the loop bound below raised.
  const QString inicios[] = {QStringLiteral(" UPDATE PEC_ITEM_ESTOQUE  SET DTA_ALTER_PRECO_ECOMMERCE = "),
                             QStringLiteral(" UPDATE PEC_KIT SET DTA_ULTIMA_ALTERACAO = "),
                             QStringLiteral(" UPDATE PEC_GRUPOS_INTEGRADOS SET DTA_ALTERACAO = ")};
  for (int i = 0; i < 3; ++i) {
    // Each statement takes the clock as it runs, with the dealership's hour shift.
    const QString agora = ZynUtils::DataHoraPSql(apl.BancoDados(), DataHoraBD(false, true));
    // The first failure ends the loop, so the statements after it don't run.
    if (!con.ExecutaDML(inicios[i] + agora + comandos[i])) throw runtime::Exception(con.GetMensagemErro());
  }
}

// --- replication of a dealership's settings ------------------------------------------------

QString TdmGeral::SQLReplicaParametrosRevenda(const QString &BancoDados, int E, int R, int Destino) {
  const QStringList &colunas = ParametrosReplicados();
  QStringList partes;
  // Oracle updates through a joined subquery here. Both sides bring the same column names, so each
  // gets a suffix: TRIBUTA_FRETE appears as TRIBUTA_FRETE_d and TRIBUTA_FRETE_o, and the set part
  // reads TRIBUTA_FRETE_d = TRIBUTA_FRETE_o. Oracle takes such an update only if a key shows that
  // each d row meets at most one o row.
  if (BancoDados == u"ORACLE") {
    partes << QStringLiteral("d.EMPRESA") << QStringLiteral("d.REVENDA");
    for (const QString &c : colunas) partes << QStringLiteral("d.") + c + u' ' + c + QStringLiteral("_d");
    partes << QStringLiteral("o.EMPRESA") << QStringLiteral("o.REVENDA");
    for (const QString &c : colunas) partes << QStringLiteral("o.") + c + u' ' + c + QStringLiteral("_o");
    QStringList sets;
    for (const QString &c : colunas) sets << c + QStringLiteral("_d = ") + c + QStringLiteral("_o");
    return QStringLiteral("update (select ") + partes.join(QStringLiteral(", ")) +
           QStringLiteral(" from GER_REVENDA d, GER_REVENDA o where o.EMPRESA = ") + N(E) +
           QStringLiteral(" and o.REVENDA = ") + N(R) + QStringLiteral(" and d.EMPRESA = ") + N(Destino) +
           QStringLiteral(" and d.REVENDA = o.REVENDA) set ") + sets.join(QStringLiteral(", "));
  }
  QStringList sets;
  if (BancoDados == u"INTERBASE") {
    // Firebird has no UPDATE ... FROM: one MERGE that only updates a matching row.
    for (const QString &c : colunas) sets << c + QStringLiteral(" = o.") + c;
    return QStringLiteral("merge into GER_REVENDA d using (select * from GER_REVENDA where EMPRESA = ") + N(E) +
           QStringLiteral(" and REVENDA = ") + N(R) + QStringLiteral(") o on (d.EMPRESA = ") + N(Destino) +
           QStringLiteral(" and d.REVENDA = o.REVENDA) when matched then update set ") + sets.join(QStringLiteral(", "));
  }
  // The form for the remaining databases. The updated table has no alias, so the conditions name
  // it in full, while the set part takes its values from the source alias o.
  for (const QString &c : colunas) sets << c + QStringLiteral(" = o.") + c;
  return QStringLiteral("update GER_REVENDA set ") + sets.join(QStringLiteral(", ")) +
         QStringLiteral(" from (select * from GER_REVENDA) as o where o.EMPRESA = ") + N(E) +
         QStringLiteral(" and o.REVENDA = ") + N(R) + QStringLiteral(" and GER_REVENDA.EMPRESA = ") + N(Destino) +
         QStringLiteral(" and GER_REVENDA.REVENDA = o.REVENDA");
}

// True when the statement ran; Erro is written on failure only, so the caller should read it only
// after false. As all columns go in one statement, a destination gets the whole set of settings or
// none of it.
bool TdmGeral::ReplicaParametrosRevenda(int EmpresaOrigem, int RevendaOrigem, int EmpresaDestino, QString &Erro) {
  TdmConexao &con = Conexao();
  if (con.ExecutaDML(SQLReplicaParametrosRevenda(ContextoAplicacao().BancoDados(), EmpresaOrigem, RevendaOrigem, EmpresaDestino)))
    return true;
  Erro = con.GetMensagemErro();
  return false;
}
