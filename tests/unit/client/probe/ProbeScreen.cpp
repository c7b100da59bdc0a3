// A small package of the client's tests: one screen on the report-selection base screen,
// with one control of each kind a scenario drives (a code field validated on exit, a lookup
// button, a selection list, a button that asks for a text, a combo box that counts the
// user's picks, a check box) and a report step. It lets the scenario runner be tested on its own, whatever state the
// packages of the product are in.

#include "inhouse/BtnPesquisa.h"
#include "formfile/ClassRegistry.h"
#include "inhouse/Consiste.h"
#include "reportscreen/DadosGerRel.h"
#include "data/Db.h"
#include "runtime/PackageInterface.h"
#include "inhouse/PesquisaLista.h"
#include "toolkit/ModalDialog.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#define PROBE_VARIABLE __attribute__((visibility("default")))

class TfrmSonda;

// Exported by plain name, as the product's packages export theirs.
extern "C" {
PROBE_VARIABLE AnsiString stLista;
PROBE_VARIABLE AnsiString stUltimaEmpresa;
PROBE_VARIABLE AnsiString stResposta;
PROBE_VARIABLE bool boCriado = false;
PROBE_VARIABLE TfrmSonda* frmSonda = nullptr;
}

class TfrmSonda final : public TfrmDadosGerRel {
public:
    explicit TfrmSonda(TComponent* owner) : TfrmDadosGerRel(owner)
    {
        SetClassName("TfrmSonda");
        RegisterHandler("FormShow", TNotifyEvent(Bind(this, &TfrmSonda::FormShow)));
        RegisterHandler("FormClose", TCloseEvent(Bind(this, &TfrmSonda::FormClose)));
        RegisterHandler("medCodigoChange", TNotifyEvent(Bind(this, &TfrmSonda::medCodigoChange)));
        RegisterHandler("medCodigoExit", TNotifyEvent(Bind(this, &TfrmSonda::medCodigoExit)));
        RegisterHandler("btnEmpresaBeforePesq", TPesqEvent(Bind(this, &TfrmSonda::btnEmpresaBeforePesq)));
        RegisterHandler("btnEmpresaAfterPesq", TNotifyEvent(Bind(this, &TfrmSonda::btnEmpresaAfterPesq)));
        RegisterHandler("btpListaClick", TNotifyEvent(Bind(this, &TfrmSonda::btpListaClick)));
        RegisterHandler("btnPerguntaClick", TNotifyEvent(Bind(this, &TfrmSonda::btnPerguntaClick)));
        RegisterHandler("cbbTipoChange", TNotifyEvent(Bind(this, &TfrmSonda::cbbTipoChange)));
        RegisterHandler("rpddPadraoBeforeGetQueryParams",
                        TGetQueryParamsEvent(Bind(this, &TfrmSonda::rpddPadraoBeforeGetQueryParams)));
    }

    TMaskEdit* medCodigo = nullptr;
    TEdit* edtNome = nullptr;
    TComboBox* cbbTipo = nullptr;
    TLabel* lblTrocas = nullptr;
    TLabel* lblFilial = nullptr;
    TLabel* lblData = nullptr;
    TCheckBox* chbFalhaAbrir = nullptr;
    TADOIBQuery* qryPesqEmpresa = nullptr;
    TADOIBQuery* qryEmpresa = nullptr;
    TDataSource* dtsPesqEmpresa = nullptr;

    // The branch and processing date that the client configured, as the screen reads them.
    void FormShow(TObject*)
    {
        lblFilial->SetCaption(Varnika::FiliProc());
        lblData->SetCaption(AnsiString::FromQString(Varnika::DataProc(Varnika::FiliProc()).toString("dd/MM/yyyy")));
    }
    void FormClose(TObject* sender, TCloseAction& action)
    {
        boCriado = false;
        TfrmDadosGerRel::FormClose(sender, action);
    }
    void medCodigoChange(TObject*) { edtNome->Clear(); }
    void medCodigoExit(TObject*)
    {
        if (Consiste::EmptyString(medCodigo->Text()))
            return;
        medCodigo->SetText(Consiste::Ajusta(medCodigo->Text(), 2));
        qryEmpresa->Close();
        qryEmpresa->ParamByName("P_CDEMPRESA")->SetAsString(medCodigo->Text());
        qryEmpresa->Open();
        if (qryEmpresa->IsEmpty()) {
            medCodigo->SetFocus();
            Consiste::MensErro(msgPadrao->Msg("EMPRESA_INV"), true);
        }
        edtNome->SetText(qryEmpresa->FieldByName("NMEMPRESA")->AsString());
        stUltimaEmpresa = medCodigo->Text();
    }
    void btnEmpresaBeforePesq(TObject*, bool&)
    {
        qryPesqEmpresa->Close();
        qryPesqEmpresa->Open();
    }
    void btnEmpresaAfterPesq(TObject*)
    {
        medCodigo->SetText(qryPesqEmpresa->FieldByName("CDEMPRESA")->AsString());
        edtNome->SetText(qryPesqEmpresa->FieldByName("NMEMPRESA")->AsString());
    }
    void btpListaClick(TObject*)
    {
        qryPesqEmpresa->Close();
        qryPesqEmpresa->Open();
        PesquisaLista(dtsPesqEmpresa, "CDEMPRESA", msgPadrao->Msg("LISTA_TIT"), false, stLista);
    }
    // A text asked for through the modal path, as the base screen asks for a copy's title.
    void btnPerguntaClick(TObject*)
    {
        if (const auto answer = AskText(Widget(), QStringLiteral("Pergunta"), QStringLiteral("Resposta:"),
                                        stResposta.ToQString()))
            stResposta = AnsiString::FromQString(*answer);
    }
    void cbbTipoChange(TObject*)
    {
        lblTrocas->SetCaption(AnsiString(std::to_string(std::stoi(std::string(lblTrocas->Caption().Bytes())) + 1)));
    }
    void rpddPadraoBeforeGetQueryParams(TParams* params, bool&)
    {
        if (Consiste::EmptyString(medCodigo->Text())) {
            medCodigo->SetFocus();
            Consiste::MensErro(msgPadrao->Msg("CODIGO_OBRIG"), true);
        }
        if (ExistParam(params, "P_CDEMPRESA"))
            params->ParamByName("P_CDEMPRESA")->SetAsVariant(medCodigo->Text());
        if (ExistParam(params, "P_LISTA"))
            params->ParamByName("P_LISTA")->SetAsVariant(stLista);
        if (ExistParam(params, "P_VAZIO"))
            params->ParamByName("P_VAZIO")->SetAsVariant("");
        // P_NULO is left as the runner made it: null.
    }

protected:
    void BindComponents() override
    {
        TfrmDadosGerRel::BindComponents();
        BindComponent(medCodigo, "medCodigo");
        BindComponent(edtNome, "edtNome");
        BindComponent(cbbTipo, "cbbTipo");
        BindComponent(lblTrocas, "lblTrocas");
        BindComponent(lblFilial, "lblFilial");
        BindComponent(lblData, "lblData");
        BindComponent(chbFalhaAbrir, "chbFalhaAbrir");
        BindComponent(qryPesqEmpresa, "qryPesqEmpresa");
        BindComponent(qryEmpresa, "qryEmpresa");
        BindComponent(dtsPesqEmpresa, "dtsPesqEmpresa");
    }
};

namespace {
const char* const kUnits[] = {"Cli_kwzprobe", nullptr};
const char* const kForms[] = {"TfrmSonda", nullptr};
const PackageInfo kInfo = {"Pkg_kwzprobe", kUnits, kForms, "KWZ99999", "Sonda do executor de cen\xc3\xa1rios"};
}  // namespace

PROBE_EXPORT void Initialize()
{
    boCriado = false;
    ClassRegistry::Instance().AddForm("TfrmSonda", "TfrmDadosGerRel", ":/forms/Sonda.dfm");
}

PROBE_EXPORT void Finalize()
{
    stLista = AnsiString();
    stUltimaEmpresa = AnsiString();
    stResposta = AnsiString();
}

PROBE_EXPORT const PackageInfo* GetPackageInfoTable()
{
    return &kInfo;
}

// Like a product screen's entry: the hourglass while it works, and no guard, so that a
// failure leaves the hourglass on. A ticked chbFalhaAbrir makes the next call fail.
PROBE_EXPORT void IniProc()
{
    Screen->SetCursor(crHourGlass);
    if (boCriado && frmSonda->chbFalhaAbrir->Checked())
        throw Exception(AnsiString::FromUtf8("Falha ao abrir a sonda."));
    if (!boCriado) {
        Application->CreateForm(frmSonda);
        boCriado = true;
    }
    frmSonda->SetWindowState(TWindowState::wsNormal);
    frmSonda->Show();
    Screen->SetCursor(crDefault);
}
