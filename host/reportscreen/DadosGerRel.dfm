object frmDadosGerRel: TfrmDadosGerRel
  Left = 200
  Top = 120
  Width = 656
  Height = 400
  Caption = 'Seleção de Relatório'
  FormStyle = fsMDIChild
  BorderStyle = bsSizeable
  PixelsPerInch = 96
  TextHeight = 13
  Visible = True
  OnClose = FormClose
  object grbDadosRel: TGroupBox
    Left = 0
    Top = 0
    Width = 640
    Height = 334
    Caption = ''
    TabOrder = 0
    object bvlSeparator: TBevel
      Left = 2
      Top = 15
      Width = 636
      Height = 2
      Align = alTop
      Shape = bsTopLine
    end
    object panRelat: TPanel
      Left = 2
      Top = 17
      Width = 636
      Height = 33
      Align = alTop
      BevelOuter = bvNone
      Caption = ''
      TabOrder = 0
      object lblRelatorio: TLabel
        Left = 8
        Top = 10
        Width = 72
        Height = 13
        Caption = 'Relatório'
        FocusControl = cbbReportNames
      end
      object cbbReportNames: TComboBox
        Left = 84
        Top = 6
        Width = 300
        Height = 21
        Style = csDropDownList
        TabOrder = 0
      end
    end
  end
  object lblCodTela: TLabel
    Left = 572
    Top = 2
    Width = 64
    Height = 13
    Caption = ''
  end
  object panMenu: TPanel
    Left = 0
    Top = 334
    Width = 640
    Height = 31
    Align = alBottom
    Caption = ''
    TabOrder = 1
    object lblCodRel: TLabel
      Left = 588
      Top = 9
      Width = 48
      Height = 13
      Caption = ''
    end
    object spbVisualizar: TSpeedButton
      Left = 4
      Top = 3
      Width = 88
      Height = 25
      Caption = 'Visualizar'
      Hint = 'Visualizar o relatório'
      ShowHint = True
      OnClick = spbVisualizarClick
    end
    object spbImprimir: TSpeedButton
      Left = 94
      Top = 3
      Width = 88
      Height = 25
      Caption = 'Imprimir'
      Hint = 'Imprimir o relatório'
      ShowHint = True
      OnClick = spbImprimirClick
    end
    object spbNovo: TSpeedButton
      Left = 184
      Top = 3
      Width = 88
      Height = 25
      Caption = 'Novo'
      Hint = 'Novo relatório a partir do escolhido'
      ShowHint = True
      OnClick = spbNovoClick
    end
    object spbFechar: TSpeedButton
      Left = 274
      Top = 3
      Width = 88
      Height = 25
      Caption = 'Fechar'
      Hint = 'Fechar a tela'
      ShowHint = True
      OnClick = spbFecharClick
    end
    object spbLimpar: TSpeedButton
      Left = 364
      Top = 3
      Width = 88
      Height = 25
      Caption = 'Limpar'
      Hint = 'Voltar aos filtros de abertura da tela'
      ShowHint = True
      OnClick = spbLimparClick
    end
    object spbFiltros: TSpeedButton
      Left = 454
      Top = 3
      Width = 88
      Height = 25
      Caption = 'Filtros'
      Hint = 'Restaurar, salvar e escolher conjuntos de filtros'
      ShowHint = True
      OnClick = spbFiltrosClick
    end
  end
  object msgPadrao: TMessages
  end
  object rpddPadrao: TReportDesignerDialog
  end
end
