// The vocal expression tags the engine understands inside the text; each
// goes in exactly as written.

export interface ExpressionTag {
  tag: string;
  label: string;
  description: string;
}

export const EXPRESSION_TAGS: readonly ExpressionTag[] = [
  { tag: '[laughter]', label: 'Risada', description: 'Insere risada' },
  { tag: '[sigh]', label: 'Suspiro', description: 'Insere suspiro' },
  { tag: '[confirmation-en]', label: 'Confirmação', description: 'Confirmação vocal' },
  { tag: '[question-en]', label: 'Pergunta', description: 'Pergunta genérica' },
  { tag: '[question-ah]', label: 'Pergunta ah', description: 'Pergunta com ah' },
  { tag: '[question-oh]', label: 'Pergunta oh', description: 'Pergunta com oh' },
  { tag: '[question-ei]', label: 'Pergunta ei', description: 'Pergunta com ei' },
  { tag: '[question-yi]', label: 'Pergunta yi', description: 'Pergunta com yi' },
  { tag: '[surprise-ah]', label: 'Surpresa ah', description: 'Surpresa com ah' },
  { tag: '[surprise-oh]', label: 'Surpresa oh', description: 'Surpresa com oh' },
  { tag: '[surprise-wa]', label: 'Surpresa wa', description: 'Surpresa com wa' },
  { tag: '[surprise-yo]', label: 'Surpresa yo', description: 'Surpresa com yo' },
  { tag: '[dissatisfaction-hnn]', label: 'Insatisfação', description: 'Insatisfação vocal' },
];
