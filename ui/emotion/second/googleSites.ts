// Google's sites that the second emotion page links to; only the paths and
// queries behind them are fixed by the page.
export const geminiDocsOrigin = 'https://ai.google.dev';
export const googleAiStudioOrigin = 'https://aistudio.google.com';
