// Page-side helpers for scenarios in the text-to-speech tab (see
// scenario-page.ts): `panel()` the generation panel, `button(text)` one of
// its buttons, `idle()` the generate button once it can be pressed again,
// `chip()` the runtime status chip's text, `retryButton()` the runtime's
// "Tentar esta etapa", `textBox()` the text box once a
// voice is selected, and `typeInto(box, text)`, which replaces the box's
// text by typing through the X server (the test's "type" step).
export const textToSpeechPage = `
  const panel = () => document.querySelector('section[aria-label="Iniciar Processo"]');
  const button = (text) => [...panel().querySelectorAll('button')].find((b) => b.textContent.includes(text));
  const idle = () => until(() => { const b = button('Iniciar Geração'); return b && !b.disabled && b; }, 'the generate button enabled');
  const chip = () => document.querySelector('header button[aria-controls="runtime-details-panel"]')?.textContent.trim();
  const retryButton = () => [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Tentar esta etapa'));
  const textBox = async () => {
    const box = await until(() => document.querySelector('textarea[aria-label="Texto para gerar"]'), 'the text box');
    await until(() => document.querySelector('section[aria-label="Texto para voz"] li > div > button:first-child[aria-pressed="true"]'), 'a selected voice');
    return box;
  };
  const typeInto = async (box, text) => {
    box.focus();
    box.select();
    await step('type', { text });
    await until(() => box.value === text, 'the typed text').catch((error) => {
      throw new Error(error.message + ': ' + JSON.stringify(text) + ', the box holds ' + JSON.stringify(box.value));
    });
  };
`;
