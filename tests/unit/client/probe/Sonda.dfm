inherited frmSonda: TfrmSonda
  Left = 20
  Top = 20
  Width = 656
  Height = 400
  Caption = 'Sonda do executor de cenários'
  ActiveControl = medCodigo
  OnShow = FormShow
  inherited lblCodTela: TLabel
    Caption = 'KWZ99999'
  end
  inherited lblCodRel: TLabel
    Caption = 'KWZ360'
  end
  inherited grbDadosRel: TGroupBox
    object lblCodigo: TLabel
      Left = 8
      Top = 64
      Width = 40
      Height = 13
      Caption = 'Empresa'
    end
    object medCodigo: TMaskEdit
      Left = 100
      Top = 60
      Width = 40
      Height = 21
      Color = clInfoBk
      EditMask = '99;0; '
      TabOrder = 1
      TabStop = True
      OnChange = medCodigoChange
      OnExit = medCodigoExit
    end
    object btnEmpresa: TBtnPesquisa
      Left = 142
      Top = 60
      Width = 21
      Height = 21
      Associate = medCodigo
      Title = 'Empresas'
      DataSource = dtsPesqEmpresa
      EmptyError = 'Nenhuma empresa cadastrada.'
      OnBeforePesq = btnEmpresaBeforePesq
      OnAfterPesq = btnEmpresaAfterPesq
    end
    object edtNome: TEdit
      Left = 166
      Top = 60
      Width = 300
      Height = 21
      Color = clMenu
      Enabled = False
      TabOrder = 5
    end
    object cbbTipo: TComboBox
      Left = 100
      Top = 90
      Width = 120
      Height = 21
      Style = csDropDownList
      Items.Strings = (
        'Cliente'
        'Fornecedor'
        'Todos')
      ItemIndex = 2
      TabOrder = 2
      OnChange = cbbTipoChange
    end
    object lblTrocas: TLabel
      Left = 230
      Top = 94
      Width = 20
      Height = 13
      Caption = '0'
    end
    object chbFalhaAbrir: TCheckBox
      Left = 100
      Top = 120
      Width = 300
      Height = 17
      Caption = 'Falhar ao abrir'
      TabOrder = 3
    end
    object btpLista: TBtnPesquisa
      Left = 100
      Top = 145
      Width = 21
      Height = 21
      DataSource = dtsPesqEmpresa
      OnClick = btpListaClick
    end
    object btnPergunta: TBtnPesquisa
      Left = 124
      Top = 145
      Width = 21
      Height = 21
      OnClick = btnPerguntaClick
    end
    object lblFilial: TLabel
      Left = 480
      Top = 64
      Width = 30
      Height = 13
      Caption = ''
    end
    object lblData: TLabel
      Left = 520
      Top = 64
      Width = 80
      Height = 13
      Caption = ''
    end
    object medNome: TMaskEdit
      Left = 100
      Top = 175
      Width = 200
      Height = 21
      TabOrder = 4
      TabStop = True
    end
  end
  inherited msgPadrao: TMessages
    Messages.Strings = (
      'Arq_Rel_Err|Definição do relatório %s não encontrada em %s.'
      'EMPRESA_INV|Empresa não cadastrada.'
      'CODIGO_OBRIG|Informe a empresa.'
      'LISTA_TIT|Escolha das empresas')
  end
  inherited rpddPadrao: TReportDesignerDialog
    BeforeGetQueryParams = rpddPadraoBeforeGetQueryParams
  end
  object qryPesqEmpresa: TADOIBQuery
    ADOConnection = dtmDBGeral.adcGeral
    DataBase = dtmDBGeral.dtbGeral
    Transaction = dtmDBGeral.ibtGeral
    SQL.Strings = (
      'SELECT CDEMPRESA, NMEMPRESA FROM EMPRESA ORDER BY CDEMPRESA')
    object qryPesqEmpresaCDEMPRESA: TADOIBStringField
      FieldName = 'CDEMPRESA'
      DisplayLabel = 'Código'
      DisplayWidth = 6
    end
    object qryPesqEmpresaNMEMPRESA: TADOIBStringField
      FieldName = 'NMEMPRESA'
      DisplayLabel = 'Nome'
      DisplayWidth = 30
    end
  end
  object dtsPesqEmpresa: TDataSource
    DataSet = qryPesqEmpresa
  end
  object qryEmpresa: TADOIBQuery
    ADOConnection = dtmDBGeral.adcGeral
    DataBase = dtmDBGeral.dtbGeral
    Transaction = dtmDBGeral.ibtGeral
    SQL.Strings = (
      'SELECT NMEMPRESA FROM EMPRESA WHERE CDEMPRESA = :P_CDEMPRESA')
    object qryEmpresaNMEMPRESA: TADOIBStringField
      FieldName = 'NMEMPRESA'
    end
  end
end
