inherited frmRelatorioCTe: TfrmRelatorioCTe
  Left = 166
  Top = 142
  Width = 656
  Height = 552
  Caption = 'Relatório de Conhecimento de Transporte Eletrônico'
  FormStyle = fsMDIChild
  BorderStyle = bsSizeable
  PixelsPerInch = 96
  TextHeight = 13
  Visible = True
  ActiveControl = medCdEmpresa
  OnShow = FormShow
  OnClose = FormClose
  inherited lblCodTela: TLabel
    Caption = 'KWZ36000'
  end
  inherited grbDadosRel: TGroupBox
    Width = 640
    Height = 486
    inherited bvlSeparator: TBevel
      Width = 636
    end
    inherited panRelat: TPanel
      Width = 636
      inherited cbbReportNames: TComboBox
        Width = 391
      end
    end
    object scbRelatorioCTe: TScrollBox
      Left = 2
      Top = 50
      Width = 636
      Height = 434
      Align = alClient
      BorderStyle = bsNone
      TabOrder = 1
      object lblEmpresa: TLabel
        Left = 8
        Top = 11
        Width = 56
        Height = 13
        Caption = 'Empresa'
        Font.Style = [fsBold]
      end
      object medCdEmpresa: TMaskEdit
        Left = 123
        Top = 7
        Width = 33
        Height = 21
        Color = clInfoBk
        EditMask = '99;0; '
        MaxLength = 2
        TabOrder = 0
        OnChange = medCdEmpresaChange
        OnExit = medCdEmpresaExit
      end
      object btnEmpresa: TBtnPesquisa
        Left = 156
        Top = 7
        Width = 21
        Height = 21
        Hint = 'Pesquisar'
        ShowHint = True
        TabOrder = 1
        Associate = medCdEmpresa
        Title = 'Empresa'
        DataSource = dtsPesqEmpresa
        EmptyError = 'Não há empresa cadastrada.'
        OnBeforePesq = btnEmpresaBeforePesq
        OnAfterPesq = btnEmpresaAfterPesq
      end
      object edtNmEmpresa: TEdit
        Left = 179
        Top = 7
        Width = 451
        Height = 21
        TabStop = False
        TabOrder = 2
        Enabled = False
        Color = clMenu
      end
      object lblInscrEstad: TLabel
        Left = 8
        Top = 35
        Width = 113
        Height = 13
        Caption = 'Inscrição Estadual'
        Font.Style = [fsBold]
      end
      object medInscrEstad: TMaskEdit
        Left = 123
        Top = 31
        Width = 130
        Height = 21
        Color = clInfoBk
        EditMask = '9999999999999999;0; '
        MaxLength = 16
        TabOrder = 3
        OnExit = medInscrEstadExit
      end
      object btnInscrEstad: TBtnPesquisa
        Left = 253
        Top = 31
        Width = 21
        Height = 21
        Hint = 'Pesquisar'
        ShowHint = True
        TabOrder = 4
        Associate = medInscrEstad
        Title = 'Empresa'
        DataSource = dtsPesqInscrEstad
        EmptyError = 'Não há inscrição estadual cadastrada.'
        OnBeforePesq = btnInscrEstadBeforePesq
        OnAfterPesq = btnInscrEstadAfterPesq
      end
      object qryPesqEmpresa: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        DataSource = dtsPesqEmpresa
        SQL.Strings = (
          'SELECT E.CDEMPRESA,'
          '       E.NMEMPRESA,'
          '       E.NMRAZSOCEMPR'
          '  FROM EMPRESA E'
          ' ORDER BY CDEMPRESA')
        object qryPesqEmpresaCDEMPRESA: TADOIBStringField
          FieldName = 'CDEMPRESA'
          DisplayLabel = 'Código'
          Size = 2
        end
        object qryPesqEmpresaNMEMPRESA: TADOIBStringField
          FieldName = 'NMEMPRESA'
          DisplayLabel = 'Nome'
          Size = 40
        end
        object qryPesqEmpresaNMRAZSOCEMPR: TADOIBStringField
          FieldName = 'NMRAZSOCEMPR'
          DisplayLabel = 'Razão Social'
          Size = 80
        end
      end
      object qryVdEmpresa: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        SQL.Strings = (
          'SELECT E.CDEMPRESA,'
          '       E.NMEMPRESA,'
          '       E.NMRAZSOCEMPR'
          '  FROM EMPRESA E'
          ' WHERE CDEMPRESA = :P_CDEMPRESA')
        Params = <
          item
            Name = 'P_CDEMPRESA'
            DataType = ftString
          end>
        object qryVdEmpresaCDEMPRESA: TADOIBStringField
          FieldName = 'CDEMPRESA'
          Size = 2
        end
        object qryVdEmpresaNMEMPRESA: TADOIBStringField
          FieldName = 'NMEMPRESA'
          Size = 40
        end
        object qryVdEmpresaNMRAZSOCEMPR: TADOIBStringField
          FieldName = 'NMRAZSOCEMPR'
          Size = 80
        end
      end
      object qryPesqInscrEstad: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        DataSource = dtsPesqInscrEstad
        SQL.Strings = (
          'SELECT CDEMPRESA, CDINSCESTA, NRINSJURIEST, IDTPIJURIEST'
          '  FROM INSCRESTAD'
          ' WHERE CDEMPRESA = :P_CDEMPRESA'
          ' ORDER BY CDINSCESTA ')
        Params = <
          item
            Name = 'P_CDEMPRESA'
            DataType = ftString
          end>
        object qryPesqInscrEstadCDINSCESTA: TADOIBStringField
          FieldName = 'CDINSCESTA'
          DisplayLabel = 'Inscrição Estadual'
          Required = True
          Size = 16
        end
        object qryPesqInscrEstadNRINSJURIEST: TADOIBStringField
          FieldName = 'NRINSJURIEST'
          DisplayLabel = 'Inscrição Jurídica'
          Size = 20
        end
        object qryPesqInscrEstadIDTPIJURIEST: TADOIBStringField
          FieldName = 'IDTPIJURIEST'
          Visible = False
          Size = 1
        end
        object qryPesqInscrEstadCDEMPRESA: TADOIBStringField
          FieldName = 'CDEMPRESA'
          DisplayLabel = 'Empresa'
          Visible = False
          Size = 2
        end
      end
      object qryInscrEstad: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        SQL.Strings = (
          'SELECT CDEMPRESA, CDINSCESTA, NRINSJURIEST, IDTPIJURIEST'
          '  FROM INSCRESTAD'
          ' WHERE CDEMPRESA = :P_CDEMPRESA'
          '   AND CDINSCESTA = :P_CDINSCESTA ')
        Params = <
          item
            Name = 'P_CDEMPRESA'
            DataType = ftString
          end
          item
            Name = 'P_CDINSCESTA'
            DataType = ftString
          end>
        object qryInscrEstadCDEMPRESA: TADOIBStringField
          FieldName = 'CDEMPRESA'
          Size = 2
        end
        object qryInscrEstadCDINSCESTA: TADOIBStringField
          FieldName = 'CDINSCESTA'
          Required = True
          Size = 16
        end
        object qryInscrEstadNRINSJURIEST: TADOIBStringField
          FieldName = 'NRINSJURIEST'
          Size = 20
        end
        object qryInscrEstadIDTPIJURIEST: TADOIBStringField
          FieldName = 'IDTPIJURIEST'
          Size = 1
        end
      end
      object dtsPesqEmpresa: TDataSource
        DataSet = qryPesqEmpresa.Query
      end
      object dtsPesqInscrEstad: TDataSource
        DataSet = qryPesqInscrEstad.Query
      end
      object grbRemetente: TGroupBox
        Left = 8
        Top = 54
        Width = 622
        Height = 43
        Caption = 'Remetente'
        Font.Style = [fsBold]
        TabOrder = 5
        object cbbSelReme: TComboBox
          Left = 8
          Top = 16
          Width = 105
          Height = 21
          Style = csDropDownList
          TabOrder = 0
          OnChange = cbbSelRemeChange
          Items.Strings = (
            'Cliente'
            'Fornecedor'
            'Todos')
        end
        object nbkRemetente: TNotebook
          Left = 116
          Top = 14
          Width = 504
          Height = 27
          PageIndex = 2
          TabOrder = 1
          object TPage
            Left = 0
            Top = 0
            Caption = 'Cliente'
            object lblInscClienteReme: TLabel
              Left = 4
              Top = 6
              Width = 72
              Height = 13
              Caption = 'Inscrição'
            end
            object medClienteReme: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              MaxLength = 20
              TabOrder = 0
              OnChange = medClienteRemeChange
              OnEnter = medClienteRemeEnter
              OnExit = medClienteRemeExit
            end
            object btnClienteReme: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              TabOrder = 1
              Associate = medClienteReme
              Title = 'Cliente'
              DataSource = dtsPesqCliente
              EmptyError = 'Não há cliente cadastrado.'
              OnBeforePesq = btnClienteRemeBeforePesq
              OnAfterPesq = btnClienteRemeAfterPesq
            end
            object edtNmClienteReme: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
          object TPage
            Left = 0
            Top = 0
            Caption = 'Fornecedor'
            object lblInscFornecedorReme: TLabel
              Left = 4
              Top = 6
              Width = 72
              Height = 13
              Caption = 'Inscrição'
            end
            object medFornecedorReme: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              MaxLength = 20
              TabOrder = 0
              OnChange = medFornecedorRemeChange
              OnEnter = medFornecedorRemeEnter
              OnExit = medFornecedorRemeExit
            end
            object btnFornecedorReme: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              TabOrder = 1
              Associate = medFornecedorReme
              Title = 'Fornecedor'
              DataSource = dtsPesqFornecedor
              EmptyError = 'Não há fornecedor cadastrado.'
              OnBeforePesq = btnFornecedorRemeBeforePesq
              OnAfterPesq = btnFornecedorRemeAfterPesq
            end
            object edtNmFornecedorReme: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
          object TPage
            Left = 0
            Top = 0
            Caption = 'Todos'
            object btnTodosReme: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              Enabled = False
              TabOrder = 1
              Title = 'Cliente'
            end
            object medTodosReme: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              Text = 'Todos'
              TabOrder = 0
              Enabled = False
            end
            object edtTodosReme: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
        end
      end
      object grbExpedidor: TGroupBox
        Left = 8
        Top = 97
        Width = 622
        Height = 43
        Caption = 'Expedidor'
        Font.Style = [fsBold]
        TabOrder = 6
        object cbbSelExpe: TComboBox
          Left = 8
          Top = 16
          Width = 105
          Height = 21
          Style = csDropDownList
          TabOrder = 0
          OnChange = cbbSelExpeChange
          Items.Strings = (
            'Cliente'
            'Fornecedor'
            'Todos')
        end
        object nbkExpedidor: TNotebook
          Left = 116
          Top = 14
          Width = 504
          Height = 27
          PageIndex = 2
          TabOrder = 1
          object TPage
            Left = 0
            Top = 0
            Caption = 'Cliente'
            object lblInscClienteExpe: TLabel
              Left = 4
              Top = 6
              Width = 72
              Height = 13
              Caption = 'Inscrição'
            end
            object medClienteExpe: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              MaxLength = 20
              TabOrder = 0
              OnChange = medClienteExpeChange
              OnEnter = medClienteExpeEnter
              OnExit = medClienteExpeExit
            end
            object btnClienteExpe: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              TabOrder = 1
              Associate = medClienteExpe
              Title = 'Cliente'
              DataSource = dtsPesqCliente
              EmptyError = 'Não há cliente cadastrado.'
              OnBeforePesq = btnClienteExpeBeforePesq
              OnAfterPesq = btnClienteExpeAfterPesq
            end
            object edtNmClienteExpe: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
          object TPage
            Left = 0
            Top = 0
            Caption = 'Fornecedor'
            object lblInscFornecedorExpe: TLabel
              Left = 4
              Top = 6
              Width = 72
              Height = 13
              Caption = 'Inscrição'
            end
            object medFornecedorExpe: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              MaxLength = 20
              TabOrder = 0
              OnChange = medFornecedorExpeChange
              OnEnter = medFornecedorExpeEnter
              OnExit = medFornecedorExpeExit
            end
            object btnFornecedorExpe: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              TabOrder = 1
              Associate = medFornecedorExpe
              Title = 'Fornecedor'
              DataSource = dtsPesqFornecedor
              EmptyError = 'Não há fornecedor cadastrado.'
              OnBeforePesq = btnFornecedorExpeBeforePesq
              OnAfterPesq = btnFornecedorExpeAfterPesq
            end
            object edtNmFornecedorExpe: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
          object TPage
            Left = 0
            Top = 0
            Caption = 'Todos'
            object btnTodosExpe: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              Enabled = False
              TabOrder = 1
              Title = 'Cliente'
            end
            object medTodosExpe: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              Text = 'Todos'
              TabOrder = 0
              Enabled = False
            end
            object edtTodosExpe: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
        end
      end
      object grbRecebedor: TGroupBox
        Left = 8
        Top = 140
        Width = 622
        Height = 43
        Caption = 'Recebedor'
        Font.Style = [fsBold]
        TabOrder = 7
        object cbbSelRece: TComboBox
          Left = 8
          Top = 16
          Width = 105
          Height = 21
          Style = csDropDownList
          TabOrder = 0
          OnChange = cbbSelReceChange
          Items.Strings = (
            'Cliente'
            'Fornecedor'
            'Todos')
        end
        object nbkRecebedor: TNotebook
          Left = 116
          Top = 14
          Width = 504
          Height = 27
          PageIndex = 2
          TabOrder = 1
          object TPage
            Left = 0
            Top = 0
            Caption = 'Cliente'
            object lblInscClienteRece: TLabel
              Left = 4
              Top = 6
              Width = 72
              Height = 13
              Caption = 'Inscrição'
            end
            object medClienteRece: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              MaxLength = 20
              TabOrder = 0
              OnChange = medClienteReceChange
              OnEnter = medClienteReceEnter
              OnExit = medClienteReceExit
            end
            object btnClienteRece: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              TabOrder = 1
              Associate = medClienteRece
              Title = 'Cliente'
              DataSource = dtsPesqCliente
              EmptyError = 'Não há cliente cadastrado.'
              OnBeforePesq = btnClienteReceBeforePesq
              OnAfterPesq = btnClienteReceAfterPesq
            end
            object edtNmClienteRece: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
          object TPage
            Left = 0
            Top = 0
            Caption = 'Fornecedor'
            object lblInscFornecedorRece: TLabel
              Left = 4
              Top = 6
              Width = 72
              Height = 13
              Caption = 'Inscrição'
            end
            object medFornecedorRece: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              MaxLength = 20
              TabOrder = 0
              OnChange = medFornecedorReceChange
              OnEnter = medFornecedorReceEnter
              OnExit = medFornecedorReceExit
            end
            object btnFornecedorRece: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              TabOrder = 1
              Associate = medFornecedorRece
              Title = 'Fornecedor'
              DataSource = dtsPesqFornecedor
              EmptyError = 'Não há fornecedor cadastrado.'
              OnBeforePesq = btnFornecedorReceBeforePesq
              OnAfterPesq = btnFornecedorReceAfterPesq
            end
            object edtNmFornecedorRece: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
          object TPage
            Left = 0
            Top = 0
            Caption = 'Todos'
            object btnTodosRece: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              Enabled = False
              TabOrder = 1
              Title = 'Cliente'
            end
            object medTodosRece: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              Text = 'Todos'
              TabOrder = 0
              Enabled = False
            end
            object edtTodosRece: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
        end
      end
      object grbDestinatario: TGroupBox
        Left = 8
        Top = 183
        Width = 622
        Height = 43
        Caption = 'Destinatário'
        Font.Style = [fsBold]
        TabOrder = 8
        object cbbSelDest: TComboBox
          Left = 8
          Top = 16
          Width = 105
          Height = 21
          Style = csDropDownList
          TabOrder = 0
          OnChange = cbbSelDestChange
          Items.Strings = (
            'Cliente'
            'Fornecedor'
            'Todos')
        end
        object nbkDestinatario: TNotebook
          Left = 116
          Top = 14
          Width = 504
          Height = 27
          PageIndex = 2
          TabOrder = 1
          object TPage
            Left = 0
            Top = 0
            Caption = 'Cliente'
            object lblInscClienteDest: TLabel
              Left = 4
              Top = 6
              Width = 72
              Height = 13
              Caption = 'Inscrição'
            end
            object medClienteDest: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              MaxLength = 20
              TabOrder = 0
              OnChange = medClienteDestChange
              OnEnter = medClienteDestEnter
              OnExit = medClienteDestExit
            end
            object btnClienteDest: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              TabOrder = 1
              Associate = medClienteDest
              Title = 'Cliente'
              DataSource = dtsPesqCliente
              EmptyError = 'Não há cliente cadastrado.'
              OnBeforePesq = btnClienteDestBeforePesq
              OnAfterPesq = btnClienteDestAfterPesq
            end
            object edtNmClienteDest: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
          object TPage
            Left = 0
            Top = 0
            Caption = 'Fornecedor'
            object lblInscFornecedorDest: TLabel
              Left = 4
              Top = 6
              Width = 72
              Height = 13
              Caption = 'Inscrição'
            end
            object medFornecedorDest: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              MaxLength = 20
              TabOrder = 0
              OnChange = medFornecedorDestChange
              OnEnter = medFornecedorDestEnter
              OnExit = medFornecedorDestExit
            end
            object btnFornecedorDest: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              TabOrder = 1
              Associate = medFornecedorDest
              Title = 'Fornecedor'
              DataSource = dtsPesqFornecedor
              EmptyError = 'Não há fornecedor cadastrado.'
              OnBeforePesq = btnFornecedorDestBeforePesq
              OnAfterPesq = btnFornecedorDestAfterPesq
            end
            object edtNmFornecedorDest: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
          object TPage
            Left = 0
            Top = 0
            Caption = 'Todos'
            object btnTodosDest: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              Enabled = False
              TabOrder = 1
              Title = 'Cliente'
            end
            object medTodosDest: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              Text = 'Todos'
              TabOrder = 0
              Enabled = False
            end
            object edtTodosDest: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
        end
      end
      object grbTomador: TGroupBox
        Left = 8
        Top = 226
        Width = 622
        Height = 43
        Caption = 'Tomador'
        Font.Style = [fsBold]
        TabOrder = 9
        object cbbSelToma: TComboBox
          Left = 8
          Top = 16
          Width = 105
          Height = 21
          Style = csDropDownList
          TabOrder = 0
          OnChange = cbbSelTomaChange
          Items.Strings = (
            'Cliente'
            'Fornecedor'
            'Todos')
        end
        object nbkTomador: TNotebook
          Left = 116
          Top = 14
          Width = 504
          Height = 27
          PageIndex = 2
          TabOrder = 1
          object TPage
            Left = 0
            Top = 0
            Caption = 'Cliente'
            object lblInscClienteToma: TLabel
              Left = 4
              Top = 6
              Width = 72
              Height = 13
              Caption = 'Inscrição'
            end
            object medClienteToma: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              MaxLength = 20
              TabOrder = 0
              OnChange = medClienteTomaChange
              OnEnter = medClienteTomaEnter
              OnExit = medClienteTomaExit
            end
            object btnClienteToma: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              TabOrder = 1
              Associate = medClienteToma
              Title = 'Cliente'
              DataSource = dtsPesqCliente
              EmptyError = 'Não há cliente cadastrado.'
              OnBeforePesq = btnClienteTomaBeforePesq
              OnAfterPesq = btnClienteTomaAfterPesq
            end
            object edtNmClienteToma: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
          object TPage
            Left = 0
            Top = 0
            Caption = 'Fornecedor'
            object lblInscFornecedorToma: TLabel
              Left = 4
              Top = 6
              Width = 72
              Height = 13
              Caption = 'Inscrição'
            end
            object medFornecedorToma: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              MaxLength = 20
              TabOrder = 0
              OnChange = medFornecedorTomaChange
              OnEnter = medFornecedorTomaEnter
              OnExit = medFornecedorTomaExit
            end
            object btnFornecedorToma: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              TabOrder = 1
              Associate = medFornecedorToma
              Title = 'Fornecedor'
              DataSource = dtsPesqFornecedor
              EmptyError = 'Não há fornecedor cadastrado.'
              OnBeforePesq = btnFornecedorTomaBeforePesq
              OnAfterPesq = btnFornecedorTomaAfterPesq
            end
            object edtNmFornecedorToma: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
          object TPage
            Left = 0
            Top = 0
            Caption = 'Todos'
            object btnTodosToma: TBtnPesquisa
              Left = 230
              Top = 2
              Width = 21
              Height = 21
              Hint = 'Pesquisar'
              ShowHint = True
              Enabled = False
              TabOrder = 1
              Title = 'Cliente'
            end
            object medTodosToma: TMaskEdit
              Left = 80
              Top = 2
              Width = 150
              Height = 21
              Text = 'Todos'
              TabOrder = 0
              Enabled = False
            end
            object edtTodosToma: TEdit
              Left = 253
              Top = 2
              Width = 245
              Height = 21
              TabStop = False
              TabOrder = 2
              Enabled = False
              Color = clBtnFace
            end
          end
        end
      end
      object qryPesqCliente: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        DataSource = dtsPesqCliente
        SQL.Strings = (
          'SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE, NMFANTCLIE'
          '  FROM CLIENTE'
          ' ORDER BY NRINSJURCLIE')
        object qryPesqClienteCDCLIENTE: TADOIBStringField
          FieldName = 'CDCLIENTE'
          DisplayLabel = 'Código'
          DisplayWidth = 25
          Size = 21
        end
        object qryPesqClienteIDTPIJURCLIE: TADOIBStringField
          FieldName = 'IDTPIJURCLIE'
          DisplayLabel = 'Tipo'
          DisplayWidth = 14
          OnGetText = qryPesqClienteIDTPIJURCLIEGetText
          Size = 1
        end
        object qryPesqClienteNRINSJURCLIE: TADOIBStringField
          FieldName = 'NRINSJURCLIE'
          DisplayLabel = 'Inscrição'
          OnGetText = qryPesqClienteNRINSJURCLIEGetText
          Size = 20
        end
        object qryPesqClienteNMRAZSOCCLIE: TADOIBStringField
          FieldName = 'NMRAZSOCCLIE'
          DisplayLabel = 'Razão Social'
          Size = 50
        end
        object qryPesqClienteNMFANTCLIE: TADOIBStringField
          FieldName = 'NMFANTCLIE'
          DisplayLabel = 'Nome Fantasia'
          Size = 50
        end
      end
      object qryCliente: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        SQL.Strings = (
          'SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE'
          '  FROM CLIENTE'
          ' WHERE CDCLIENTE = COALESCE(:P_CDCLIENTE, CDCLIENTE)'
          '   AND NRINSJURCLIE = COALESCE(:P_NRINSJURCLIE, NRINSJURCLIE)')
        Params = <
          item
            Name = 'P_CDCLIENTE'
            DataType = ftString
          end
          item
            Name = 'P_NRINSJURCLIE'
            DataType = ftString
          end>
        object qryClienteCDCLIENTE: TADOIBStringField
          FieldName = 'CDCLIENTE'
          Size = 21
        end
        object qryClienteIDTPIJURCLIE: TADOIBStringField
          FieldName = 'IDTPIJURCLIE'
          Size = 1
        end
        object qryClienteNRINSJURCLIE: TADOIBStringField
          FieldName = 'NRINSJURCLIE'
          Size = 20
        end
        object qryClienteNMRAZSOCCLIE: TADOIBStringField
          FieldName = 'NMRAZSOCCLIE'
          Size = 50
        end
      end
      object qryPesqFornecedor: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        DataSource = dtsPesqFornecedor
        SQL.Strings = (
          'SELECT CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMRAZSOCFORN, NMFANTFORN'
          '  FROM FORNECEDOR'
          ' ORDER BY NRINSJURFORN')
        object qryPesqFornecedorCDFORNECED: TADOIBStringField
          FieldName = 'CDFORNECED'
          DisplayLabel = 'Código'
          DisplayWidth = 25
          Size = 21
        end
        object qryPesqFornecedorIDTPIJURFORN: TADOIBStringField
          FieldName = 'IDTPIJURFORN'
          DisplayLabel = 'Tipo'
          DisplayWidth = 14
          OnGetText = qryPesqFornecedorIDTPIJURFORNGetText
          Size = 1
        end
        object qryPesqFornecedorNRINSJURFORN: TADOIBStringField
          FieldName = 'NRINSJURFORN'
          DisplayLabel = 'Inscrição'
          OnGetText = qryPesqFornecedorNRINSJURFORNGetText
          Size = 20
        end
        object qryPesqFornecedorNMRAZSOCFORN: TADOIBStringField
          FieldName = 'NMRAZSOCFORN'
          DisplayLabel = 'Razão Social'
          Size = 40
        end
        object qryPesqFornecedorNMFANTFORN: TADOIBStringField
          FieldName = 'NMFANTFORN'
          DisplayLabel = 'Nome Fantasia'
          Size = 40
        end
      end
      object qryFornecedor: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        SQL.Strings = (
          'SELECT CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMRAZSOCFORN'
          '  FROM FORNECEDOR'
          ' WHERE CDFORNECED = COALESCE(:P_CDFORNECED, CDFORNECED)'
          '   AND NRINSJURFORN = COALESCE(:P_NRINSJURFORN, NRINSJURFORN)')
        Params = <
          item
            Name = 'P_CDFORNECED'
            DataType = ftString
          end
          item
            Name = 'P_NRINSJURFORN'
            DataType = ftString
          end>
        object qryFornecedorCDFORNECED: TADOIBStringField
          FieldName = 'CDFORNECED'
          Size = 21
        end
        object qryFornecedorIDTPIJURFORN: TADOIBStringField
          FieldName = 'IDTPIJURFORN'
          Size = 1
        end
        object qryFornecedorNRINSJURFORN: TADOIBStringField
          FieldName = 'NRINSJURFORN'
          Size = 20
        end
        object qryFornecedorNMRAZSOCFORN: TADOIBStringField
          FieldName = 'NMRAZSOCFORN'
          Size = 40
        end
      end
      object dtsPesqCliente: TDataSource
        DataSet = qryPesqCliente.Query
      end
      object dtsPesqFornecedor: TDataSource
        DataSet = qryPesqFornecedor.Query
      end
      object grbIniPrestServ: TGroupBox
        Left = 8
        Top = 269
        Width = 308
        Height = 95
        Caption = 'Início da Prestação de Serviço'
        Font.Style = [fsBold]
        TabOrder = 10
        object lblPaisIniPrestServ: TLabel
          Left = 8
          Top = 21
          Width = 72
          Height = 13
          Caption = 'Pais'
          Font.Style = [fsBold]
        end
        object medCdPaisIniPrestServ: TMaskEdit
          Left = 84
          Top = 17
          Width = 41
          Height = 21
          EditMask = '9999;0; '
          MaxLength = 4
          TabOrder = 0
          OnChange = medCdPaisIniPrestServChange
          OnExit = medCdPaisIniPrestServExit
        end
        object btnPaisIniPrestServ: TBtnPesquisa
          Left = 125
          Top = 17
          Width = 21
          Height = 21
          Tag = 1
          Hint = 'Pesquisar'
          ShowHint = True
          TabOrder = 1
          Associate = medCdPaisIniPrestServ
          Title = 'Pais'
          DataSource = dtsPesqPais
          EmptyError = 'Não há pais cadastrado.'
          OnBeforePesq = btnPaisIniPrestServBeforePesq
          OnAfterPesq = btnPaisIniPrestServAfterPesq
        end
        object edtNmPaisIniPrestServ: TEdit
          Left = 148
          Top = 17
          Width = 152
          Height = 21
          TabStop = False
          TabOrder = 2
          Enabled = False
          Color = clMenu
        end
        object lblEstadoIniPrestServ: TLabel
          Left = 8
          Top = 46
          Width = 72
          Height = 13
          Caption = 'Estado'
          Font.Style = [fsBold]
        end
        object medSgEstadoIniPrestServ: TMaskEdit
          Left = 84
          Top = 42
          Width = 41
          Height = 21
          CharCase = ecUpperCase
          MaxLength = 2
          TabOrder = 3
          OnChange = medSgEstadoIniPrestServChange
          OnExit = medSgEstadoIniPrestServExit
        end
        object btnEstadoIniPrestServ: TBtnPesquisa
          Left = 125
          Top = 42
          Width = 21
          Height = 21
          Tag = 1
          Hint = 'Pesquisar'
          ShowHint = True
          TabOrder = 4
          Associate = medSgEstadoIniPrestServ
          Title = 'Estado'
          DataSource = dtsPesqEstado
          EmptyError = 'Não há estado cadastrado.'
          OnBeforePesq = btnEstadoIniPrestServBeforePesq
          OnAfterPesq = btnEstadoIniPrestServAfterPesq
        end
        object edtNmEstadoIniPrestServ: TEdit
          Left = 148
          Top = 42
          Width = 152
          Height = 21
          TabStop = False
          TabOrder = 5
          Enabled = False
          Color = clMenu
        end
        object lblMunicipioIniPrestServ: TLabel
          Left = 8
          Top = 71
          Width = 72
          Height = 13
          Caption = 'Município'
          Font.Style = [fsBold]
        end
        object medCdMunicipioIniPrestServ: TMaskEdit
          Left = 84
          Top = 67
          Width = 41
          Height = 21
          EditMask = '9999;0; '
          MaxLength = 4
          TabOrder = 6
          OnChange = medCdMunicipioIniPrestServChange
          OnExit = medCdMunicipioIniPrestServExit
        end
        object btnMunicipioIniPrestServ: TBtnPesquisa
          Left = 125
          Top = 67
          Width = 21
          Height = 21
          Tag = 1
          Hint = 'Pesquisar'
          ShowHint = True
          TabOrder = 7
          Associate = medCdMunicipioIniPrestServ
          Title = 'Município'
          DataSource = dtsPesqMunicipio
          EmptyError = 'Não há município cadastrado.'
          OnBeforePesq = btnMunicipioIniPrestServBeforePesq
          OnAfterPesq = btnMunicipioIniPrestServAfterPesq
        end
        object edtNmMunicipioIniPrestServ: TEdit
          Left = 148
          Top = 67
          Width = 152
          Height = 21
          TabStop = False
          TabOrder = 8
          Enabled = False
          Color = clMenu
        end
      end
      object grbFimPrestServ: TGroupBox
        Left = 322
        Top = 269
        Width = 308
        Height = 95
        Caption = 'Término da Prestação de Serviço'
        Font.Style = [fsBold]
        TabOrder = 11
        object lblPaisFimPrestServ: TLabel
          Left = 8
          Top = 21
          Width = 72
          Height = 13
          Caption = 'Pais'
          Font.Style = [fsBold]
        end
        object medCdPaisFimPrestServ: TMaskEdit
          Left = 84
          Top = 17
          Width = 41
          Height = 21
          EditMask = '9999;0; '
          MaxLength = 4
          TabOrder = 0
          OnChange = medCdPaisFimPrestServChange
          OnExit = medCdPaisFimPrestServExit
        end
        object btnPaisFimPrestServ: TBtnPesquisa
          Left = 125
          Top = 17
          Width = 21
          Height = 21
          Tag = 1
          Hint = 'Pesquisar'
          ShowHint = True
          TabOrder = 1
          Associate = medCdPaisFimPrestServ
          Title = 'Pais'
          DataSource = dtsPesqPais
          EmptyError = 'Não há pais cadastrado.'
          OnBeforePesq = btnPaisFimPrestServBeforePesq
          OnAfterPesq = btnPaisFimPrestServAfterPesq
        end
        object edtNmPaisFimPrestServ: TEdit
          Left = 148
          Top = 17
          Width = 152
          Height = 21
          TabStop = False
          TabOrder = 2
          Enabled = False
          Color = clMenu
        end
        object lblEstadoFimPrestServ: TLabel
          Left = 8
          Top = 46
          Width = 72
          Height = 13
          Caption = 'Estado'
          Font.Style = [fsBold]
        end
        object medSgEstadoFimPrestServ: TMaskEdit
          Left = 84
          Top = 42
          Width = 41
          Height = 21
          CharCase = ecUpperCase
          MaxLength = 2
          TabOrder = 3
          OnChange = medSgEstadoFimPrestServChange
          OnExit = medSgEstadoFimPrestServExit
        end
        object btnEstadoFimPrestServ: TBtnPesquisa
          Left = 125
          Top = 42
          Width = 21
          Height = 21
          Tag = 1
          Hint = 'Pesquisar'
          ShowHint = True
          TabOrder = 4
          Associate = medSgEstadoFimPrestServ
          Title = 'Estado'
          DataSource = dtsPesqEstado
          EmptyError = 'Não há estado cadastrado.'
          OnBeforePesq = btnEstadoFimPrestServBeforePesq
          OnAfterPesq = btnEstadoFimPrestServAfterPesq
        end
        object edtNmEstadoFimPrestServ: TEdit
          Left = 148
          Top = 42
          Width = 152
          Height = 21
          TabStop = False
          TabOrder = 5
          Enabled = False
          Color = clMenu
        end
        object lblMunicipioFimPrestServ: TLabel
          Left = 8
          Top = 71
          Width = 72
          Height = 13
          Caption = 'Município'
          Font.Style = [fsBold]
        end
        object medCdMunicipioFimPrestServ: TMaskEdit
          Left = 84
          Top = 67
          Width = 41
          Height = 21
          EditMask = '9999;0; '
          MaxLength = 4
          TabOrder = 6
          OnChange = medCdMunicipioFimPrestServChange
          OnExit = medCdMunicipioFimPrestServExit
        end
        object btnMunicipioFimPrestServ: TBtnPesquisa
          Left = 125
          Top = 67
          Width = 21
          Height = 21
          Tag = 1
          Hint = 'Pesquisar'
          ShowHint = True
          TabOrder = 7
          Associate = medCdMunicipioFimPrestServ
          Title = 'Município'
          DataSource = dtsPesqMunicipio
          EmptyError = 'Não há município cadastrado.'
          OnBeforePesq = btnMunicipioFimPrestServBeforePesq
          OnAfterPesq = btnMunicipioFimPrestServAfterPesq
        end
        object edtNmMunicipioFimPrestServ: TEdit
          Left = 148
          Top = 67
          Width = 152
          Height = 21
          TabStop = False
          TabOrder = 8
          Enabled = False
          Color = clMenu
        end
      end
      object qryPesqPais: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        DataSource = dtsPesqPais
        SQL.Strings = (
          'SELECT CDPAIS, NMPAIS, CDPAISBACEN'
          '  FROM PAIS'
          ' ORDER BY CDPAIS')
        object qryPesqPaisCDPAIS: TADOIBStringField
          FieldName = 'CDPAIS'
          DisplayLabel = 'Código'
          Size = 4
        end
        object qryPesqPaisNMPAIS: TADOIBStringField
          FieldName = 'NMPAIS'
          DisplayLabel = 'Nome'
          Size = 30
        end
        object qryPesqPaisCDPAISBACEN: TADOIBStringField
          FieldName = 'CDPAISBACEN'
          DisplayLabel = 'Cód. BACEN'
          Size = 4
        end
      end
      object qryPais: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        SQL.Strings = (
          'SELECT CDPAIS, NMPAIS, CDPAISBACEN'
          '  FROM PAIS'
          ' WHERE CDPAIS = :P_CDPAIS'
          ' ORDER BY CDPAIS')
        Params = <
          item
            Name = 'P_CDPAIS'
            DataType = ftString
          end>
        object qryPaisCDPAIS: TADOIBStringField
          FieldName = 'CDPAIS'
          Size = 4
        end
        object qryPaisNMPAIS: TADOIBStringField
          FieldName = 'NMPAIS'
          Size = 30
        end
        object qryPaisCDPAISBACEN: TADOIBStringField
          FieldName = 'CDPAISBACEN'
          Size = 4
        end
      end
      object qryPesqEstado: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        DataSource = dtsPesqEstado
        SQL.Strings = (
          'SELECT SGESTADO, NMESTADO, CDESTADOIBGE'
          '  FROM ESTADO'
          ' WHERE CDPAIS = :P_CDPAIS'
          ' ORDER BY SGESTADO')
        Params = <
          item
            Name = 'P_CDPAIS'
            DataType = ftString
          end>
        object qryPesqEstadoSGESTADO: TADOIBStringField
          FieldName = 'SGESTADO'
          DisplayLabel = 'Sigla'
          Size = 2
        end
        object qryPesqEstadoNMESTADO: TADOIBStringField
          FieldName = 'NMESTADO'
          DisplayLabel = 'Nome'
          Size = 30
        end
        object qryPesqEstadoCDESTADOIBGE: TADOIBStringField
          FieldName = 'CDESTADOIBGE'
          DisplayLabel = 'Cód. IBGE'
          Size = 2
        end
      end
      object qryEstado: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        SQL.Strings = (
          'SELECT SGESTADO, NMESTADO, CDESTADOIBGE'
          '  FROM ESTADO'
          ' WHERE CDPAIS = :P_CDPAIS'
          '   AND UPPER(SGESTADO) = UPPER(:P_SGESTADO)'
          ' ORDER BY SGESTADO')
        Params = <
          item
            Name = 'P_CDPAIS'
            DataType = ftString
          end
          item
            Name = 'P_SGESTADO'
            DataType = ftString
          end>
        object qryEstadoSGESTADO: TADOIBStringField
          FieldName = 'SGESTADO'
          Size = 2
        end
        object qryEstadoNMESTADO: TADOIBStringField
          FieldName = 'NMESTADO'
          Size = 30
        end
        object qryEstadoCDESTADOIBGE: TADOIBStringField
          FieldName = 'CDESTADOIBGE'
          Size = 2
        end
      end
      object qryPesqMunicipio: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        DataSource = dtsPesqMunicipio
        SQL.Strings = (
          'SELECT CDMUNICIPIO, NMMUNICIPIO, CDMUNICIBGE'
          '  FROM MUNICIPIO'
          ' WHERE CDPAIS = :P_CDPAIS'
          '   AND UPPER(SGESTADO) = UPPER(:P_SGESTADO)'
          ' ORDER BY CDMUNICIPIO')
        Params = <
          item
            Name = 'P_CDPAIS'
            DataType = ftString
          end
          item
            Name = 'P_SGESTADO'
            DataType = ftString
          end>
        object qryPesqMunicipioCDMUNICIPIO: TADOIBStringField
          FieldName = 'CDMUNICIPIO'
          DisplayLabel = 'Código'
          Size = 4
        end
        object qryPesqMunicipioNMMUNICIPIO: TADOIBStringField
          FieldName = 'NMMUNICIPIO'
          DisplayLabel = 'Nome'
          Size = 30
        end
        object qryPesqMunicipioCDMUNICIBGE: TADOIBStringField
          FieldName = 'CDMUNICIBGE'
          DisplayLabel = 'Cód. IBGE'
          Size = 7
        end
      end
      object qryMunicipio: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        SQL.Strings = (
          'SELECT CDMUNICIPIO, NMMUNICIPIO, CDMUNICIBGE'
          '  FROM MUNICIPIO'
          ' WHERE CDPAIS = :P_CDPAIS'
          '   AND UPPER(SGESTADO) = UPPER(:P_SGESTADO)'
          '   AND CDMUNICIPIO = :P_CDMUNICIPIO'
          ' ORDER BY CDMUNICIPIO')
        Params = <
          item
            Name = 'P_CDPAIS'
            DataType = ftString
          end
          item
            Name = 'P_SGESTADO'
            DataType = ftString
          end
          item
            Name = 'P_CDMUNICIPIO'
            DataType = ftString
          end>
        object qryMunicipioCDMUNICIPIO: TADOIBStringField
          FieldName = 'CDMUNICIPIO'
          Size = 4
        end
        object qryMunicipioNMMUNICIPIO: TADOIBStringField
          FieldName = 'NMMUNICIPIO'
          Size = 30
        end
        object qryMunicipioCDMUNICIBGE: TADOIBStringField
          FieldName = 'CDMUNICIBGE'
          Size = 7
        end
      end
      object dtsPesqPais: TDataSource
        DataSet = qryPesqPais.Query
      end
      object dtsPesqEstado: TDataSource
        DataSet = qryPesqEstado.Query
      end
      object dtsPesqMunicipio: TDataSource
        DataSet = qryPesqMunicipio.Query
      end
      object grbDataEmissao: TGroupBox
        Left = 8
        Top = 364
        Width = 148
        Height = 70
        Caption = ' Data de Emissão '
        Font.Style = [fsBold]
        TabOrder = 12
        object lblEmissaoIni: TLabel
          Left = 8
          Top = 22
          Width = 56
          Height = 13
          Caption = 'Inicial'
        end
        object lblEmissaoFim: TLabel
          Left = 8
          Top = 47
          Width = 56
          Height = 13
          Caption = 'Final'
        end
        object depEmissaoIni: TDateEditPlus
          Left = 66
          Top = 18
          Width = 74
          Height = 21
          Color = clInfoBk
          ParentFont = False
          Font.Style = []
          TabOrder = 0
          ValidDateColor = clBlue
          SaveTime = False
          NomeSemana.Strings = (
            'Domingo'
            'Segunda'
            'Terça'
            'Quarta'
            'Quinta'
            'Sexta'
            'Sábado')
          ButtonBitmap = 'calendar16'
        end
        object depEmissaoFim: TDateEditPlus
          Left = 66
          Top = 43
          Width = 74
          Height = 21
          Color = clInfoBk
          ParentFont = False
          Font.Style = []
          TabOrder = 1
          ValidDateColor = clBlue
          SaveTime = False
          NomeSemana.Strings = (
            'Domingo'
            'Segunda'
            'Terça'
            'Quarta'
            'Quinta'
            'Sexta'
            'Sábado')
          ButtonBitmap = 'calendar16'
        end
      end
      object grbTipoOper: TGroupBox
        Left = 162
        Top = 364
        Width = 154
        Height = 70
        Caption = ' Tipo de Operação '
        Font.Style = [fsBold]
        TabOrder = 13
        object cbbIdOperacao: TComboBox
          Left = 8
          Top = 16
          Width = 138
          Height = 21
          Style = csDropDownList
          Enabled = False
          TabOrder = 0
          Items.Strings = (
            'Saída'
            'Entrada')
        end
        object rdgTodosTipoOper: TRadioButton
          Left = 8
          Top = 44
          Width = 56
          Height = 17
          Caption = 'Todos'
          Checked = True
          TabStop = True
          TabOrder = 1
          OnClick = rdgTodosTipoOperClick
        end
        object rdgListaTipoOper: TRadioButton
          Left = 66
          Top = 44
          Width = 56
          Height = 17
          Caption = 'Lista'
          TabStop = True
          TabOrder = 2
          OnClick = rdgListaTipoOperClick
        end
        object btpTipoOper: TBtnPesquisa
          Left = 124
          Top = 42
          Width = 21
          Height = 21
          Hint = 'Pesquisar'
          ShowHint = True
          Enabled = False
          TabOrder = 3
          Associate = rdgListaTipoOper
          Title = 'Tipo de Operação'
          EmptyError = 'Não há tipo de operação cadastrado.'
          OnClick = btpTipoOperClick
        end
      end
      object qryPesqTipoOperac: TADOIBQuery
        ADOConnection = dtmDBGeral.adcGeral
        DataBase = dtmDBGeral.dtbGeral
        Transaction = dtmDBGeral.ibtGeral
        CursorLocation = clUseClient
        CursorType = ctKeyset
        LockType = ltReadOnly
        CacheSize = 1
        MaxRecords = 0
        ParamCheck = True
        Prepared = False
        CachedUpdates = False
        DataSource = dtsPesqTipoOperac
        SQL.Strings = (
          'SELECT IDENTRSAIDOP, CDTIPOOPER, NMTIPOOPER,'
          '       IDENTRSAIDOP||CDTIPOOPER AS CHAVE'
          '  FROM TIPOOPERAC'
          ' WHERE IDENTRSAIDOP = :P_IDENTRSAIDOP'
          ' ORDER BY CDTIPOOPER ')
        Params = <
          item
            Name = 'P_IDENTRSAIDOP'
            DataType = ftUnknown
          end>
        object qryPesqTipoOperacIDENTRSAIDOP: TADOIBStringField
          FieldName = 'IDENTRSAIDOP'
          DisplayLabel = 'Entrada/Saída'
          OnGetText = qryPesqTipoOperacIDENTRSAIDOPGetText
          Size = 1
        end
        object qryPesqTipoOperacCDTIPOOPER: TADOIBStringField
          FieldName = 'CDTIPOOPER'
          DisplayLabel = 'Código'
          Size = 2
        end
        object qryPesqTipoOperacNMTIPOOPER: TADOIBStringField
          FieldName = 'NMTIPOOPER'
          DisplayLabel = 'Nome'
          Size = 30
        end
        object qryPesqTipoOperacCHAVE: TADOIBStringField
          FieldName = 'CHAVE'
          Visible = False
          Size = 3
        end
      end
      object dtsPesqTipoOperac: TDataSource
        DataSet = qryPesqTipoOperac.Query
      end
      object grbSituacao: TGroupBox
        Left = 322
        Top = 364
        Width = 308
        Height = 70
        Caption = 'Situação'
        Font.Style = [fsBold]
        TabOrder = 14
        object chbAceito: TCheckBox
          Left = 8
          Top = 20
          Width = 90
          Height = 17
          Caption = 'Aceito'
          Checked = True
          Font.Style = [fsBold]
          TabOrder = 0
        end
        object chbCancelado: TCheckBox
          Left = 8
          Top = 44
          Width = 90
          Height = 17
          Caption = 'Cancelado'
          Checked = True
          Font.Style = [fsBold]
          TabOrder = 1
        end
        object chbDenegado: TCheckBox
          Left = 100
          Top = 20
          Width = 90
          Height = 17
          Caption = 'Denegado'
          Checked = True
          Font.Style = [fsBold]
          TabOrder = 2
        end
        object chbPendente: TCheckBox
          Left = 100
          Top = 44
          Width = 90
          Height = 17
          Caption = 'Pendente'
          Checked = True
          Font.Style = [fsBold]
          TabOrder = 3
        end
        object chbRejeitado: TCheckBox
          Left = 194
          Top = 20
          Width = 106
          Height = 17
          Caption = 'Rejeitado'
          Checked = True
          Font.Style = [fsBold]
          TabOrder = 4
        end
        object chbTransmitido: TCheckBox
          Left = 194
          Top = 44
          Width = 106
          Height = 17
          Caption = 'Transmitido'
          Checked = True
          Font.Style = [fsBold]
          TabOrder = 5
        end
      end
    end
  end
  inherited panMenu: TPanel
    Width = 640
    inherited lblCodRel: TLabel
      Caption = 'KWZ360'
    end
  end
  inherited msgPadrao: TMessages
    Messages.Strings = (
      'Arq_Rel_Err|O arquivo contendo a definição do relatório de código ''%s'' não foi encontrado no diretório ''%s''.'
      'NovoCaption|Título do relatório'
      'NovoPrompt|Informe o título do relatório:'
      'VD_TRAD|Validando tradução de relatórios'
      'EMPRESA_DEVE|Empresa deve ser informada.'
      'EMPRESA_N_CADASTRADA|Empresa não cadastrada.'
      'IE_DEVE|Inscrição estadual deve ser informada.'
      'IE_N_CAD|Inscrição estadual não cadastrada.'
      'CLIENTE_DEVE|Cliente deve ser informado.'
      'CLIENTE_N_CAD|Cliente não cadastrado..'
      'FORNECEDOR_DEVE|Fornecedor deve ser informado.'
      'FORNECEDOR_N_CAD|Fornecedor não cadastrado.'
      'TIPO_F|Física'
      'TIPO_I|Insc. Jurídica'
      'TIPO_J|Jurídica'
      'TIPO_O|Outros'
      'PAIS_DEVE|Pais deve ser informado.'
      'PAIS_N_CAD|Pais não cadastrado.'
      'ESTADO_DEVE|Estado deve ser informado.'
      'ESTADO_N_CAD|Estado não cadastrado.'
      'MUNICIPIO_DEVE|Município deve ser informado.'
      'MUNICIPIO_N_CAD|Município não cadastrado.'
      'TIPO_OPERAC|Tipo de Operação'
      'ENTRADA|Entrada'
      'SAIDA|Saída'
      'TIPO_OPERAC_DEVE|Tipo de operação deve ser informado.'
      'DATA_EMISSAO_DEVE|Data de emissão deve ser informada.'
      'DATA_INI_MAIOR|Data de emissão inicial deve ser menor ou igual a data de emissão final.'
      'SITUACAO_DEVE|Situação deve ser informada.')
  end
  inherited rpddPadrao: TReportDesignerDialog
    ReportCode = 'KWZ360'
    BeforeGetQueryParams = rpddPadraoBeforeGetQueryParams
  end
end
