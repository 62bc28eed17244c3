import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

import { startAssetServer } from '../support/asset-server';
import { launchChromium } from '../support/chromium';
import { channels, hex, mix } from '../support/colors';
import { buildDir } from '../support/paths';
import { serveFolder } from '../support/static-server';
import { buildTestPages } from '../support/test-pages';

let pages: Awaited<ReturnType<typeof serveFolder>>;
let app: Awaited<ReturnType<typeof startAssetServer>>;
let browser: { context: BrowserContext; close: () => Promise<void> };
const shots = path.join(buildDir, 'screenshots');

beforeAll(async () => {
  pages = await serveFolder(await buildTestPages());
  app = await startAssetServer();
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await pages?.close();
  await app?.close();
});

async function openGallery(query = '', colorScheme: 'light' | 'dark' = 'light'): Promise<Page> {
  const page = await browser.context.newPage();
  await page.emulateMedia({ colorScheme, reducedMotion: 'no-preference' });
  await page.setViewportSize({ width: 1100, height: 900 });
  await page.goto(`${pages.url}/gallery.html${query}`);
  await page.getByRole('heading', { name: 'Morvane' }).waitFor();
  return page;
}

const background = (page: Page, selector: string) =>
  page
    .locator(selector)
    .first()
    .evaluate((element) => getComputedStyle(element).backgroundColor);

function expectColour(actual: string, expected: number[]) {
  channels(actual).forEach((channel, i) =>
    expect(Math.abs(channel - expected[i]), `${actual} vs ${expected}`).toBeLessThanOrEqual(1),
  );
}

const cloudy = '#b0aea5';
const pampas = '#faf9f5';
const slate = '#141413';

describe('palette', () => {
  const palettes = {
    light: {
      background: hex(pampas),
      surface: hex('#ffffff'),
      'surface-hover': mix(cloudy, 0.34, pampas),
      border: mix(cloudy, 0.62, pampas),
      primary: hex('#d97757'),
      'primary-hover': hex('#c9684b'),
      text: hex(slate),
      'text-muted': mix(slate, 0.66, cloudy),
      accent: hex('#6a9bcc'),
      success: hex('#788c5d'),
      info: hex('#6a9bcc'),
      'progress-track': hex('#d6cfc4'),
    },
    dark: {
      background: hex(slate),
      surface: hex('#22221f'),
      'surface-hover': mix(cloudy, 0.28, slate),
      border: mix(cloudy, 0.46, slate),
      primary: hex('#e08a6b'),
      'primary-hover': hex('#d97757'),
      text: hex(pampas),
      'text-muted': mix(pampas, 0.68, cloudy),
      accent: hex('#86b3dd'),
      success: hex('#9aad78'),
      info: hex('#86b3dd'),
      'progress-track': hex('#5b574e'),
    },
  };

  test.each(['light', 'dark'] as const)('computed colours in the %s theme', async (theme) => {
    const page = await openGallery();
    if (theme === 'dark') await page.evaluate(() => document.documentElement.classList.add('dark'));
    for (const [name, expected] of Object.entries(palettes[theme])) {
      expectColour(await background(page, `[data-swatch="${name}"]`), expected);
    }
    const body = await page.evaluate(() => {
      const style = getComputedStyle(document.body);
      return {
        background: style.backgroundColor,
        color: style.color,
        font: style.fontFamily,
        scheme: getComputedStyle(document.documentElement).colorScheme,
      };
    });
    expectColour(body.background, palettes[theme].background);
    expectColour(body.color, palettes[theme].text);
    expect(body.font).toBe('Poppins, "Segoe UI Variable", "Segoe UI", system-ui, sans-serif');
    expect(body.scheme).toBe(theme);
    await page.close();
  });

  test('the built interface carries the palette and its icon', async () => {
    const page = await browser.context.newPage();
    await page.goto(`${app.url}/`);
    const icon = await page.evaluate(() => document.querySelector<HTMLLinkElement>('link[rel="icon"]')!.href);
    expect(icon).toBe(`${app.url}/favicon.svg`);
    const svg = await (await fetch(icon)).text();
    expect(svg).toContain('viewBox="0 0 1024 1024"');
    expectColour(await background(page, 'body'), hex(pampas));
    await page.evaluate(() => document.documentElement.classList.add('dark'));
    expectColour(await background(page, 'body'), hex(slate));
    await page.close();
  });

  test('selection and headings use their own rules', async () => {
    const page = await openGallery();
    const heading = await page.getByRole('heading', { name: 'Texto para voz' }).evaluate((element) => {
      const style = getComputedStyle(element);
      return { font: style.fontFamily, spacing: style.letterSpacing };
    });
    expect(heading.font).toBe('Lora, Georgia, serif');
    expect(heading.spacing).toBe('-0.45px');
    await page.close();
  });
});

describe('base rules', () => {
  test('keyboard focus shows the primary ring, even on elements that remove their outline', async () => {
    const page = await openGallery();
    await page.getByRole('textbox', { name: 'Campo de texto' }).focus();
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    const ring = await page.evaluate(() => {
      const style = getComputedStyle(document.activeElement!);
      return {
        style: style.outlineStyle,
        width: style.outlineWidth,
        offset: style.outlineOffset,
        color: style.outlineColor,
        label: document.activeElement!.getAttribute('aria-label'),
      };
    });
    expect(ring).toMatchObject({ style: 'solid', width: '2px', offset: '3px', label: 'Campo de texto' });
    expectColour(ring.color, hex('#d97757'));

    await page.getByRole('button', { name: 'Abrir diálogo' }).focus();
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => getComputedStyle(document.activeElement!).outlineStyle)).toBe('solid');
    await page.close();
  });

  test('a disabled button stays fully opaque with the muted text, or the on-primary text when it asks for contrast', async () => {
    const page = await openGallery();
    const read = (name: string) =>
      page.getByRole('button', { name, exact: true }).evaluate((element) => {
        const style = getComputedStyle(element);
        return { opacity: style.opacity, color: style.color, cursor: style.cursor };
      });
    const plain = await read('Desativado');
    expect(plain.opacity).toBe('1');
    expectColour(plain.color, mix(slate, 0.66, cloudy));
    const contrast = await read('Desativado primário');
    expect(contrast.opacity).toBe('1');
    expectColour(contrast.color, hex(slate));
    const metal = await read('Gerar áudio');
    expect(metal).toMatchObject({ opacity: '1', cursor: 'not-allowed' });
    expectColour(
      await page
        .getByRole('button', { name: 'Gerar áudio' })
        .locator('span span')
        .first()
        .evaluate((face) => getComputedStyle(face).color),
      hex(pampas),
    );
    await page.close();
  });
});

describe('LiquidMetal family', () => {
  const ring = (page: Page, testId: string) =>
    page.getByTestId(testId).evaluate((frame) => {
      const layer = frame.querySelector('[aria-hidden="true"]')!;
      const style = getComputedStyle(frame);
      return {
        padding: style.padding,
        radius: style.borderRadius,
        frameBackground: style.backgroundColor,
        layerBackground: getComputedStyle(layer).backgroundColor,
        layerDisplay: getComputedStyle(layer).display,
        innerRadius: getComputedStyle(frame.lastElementChild!).borderRadius,
      };
    });

  test('a frame draws a 2px ring in the default colour, or its own colour and width', async () => {
    const page = await openGallery();
    const standard = await ring(page, 'frame');
    expect(standard).toMatchObject({ padding: '2px', radius: '12px', innerRadius: '12px', layerDisplay: 'block' });
    expectColour(standard.layerBackground, hex('#d97757'));
    const wide = await ring(page, 'frame-wide');
    expect(wide.padding).toBe('4px');
    expectColour(wide.layerBackground, hex('#6a9bcc'));
    await page.close();
  });

  test.each([
    { theme: 'light', expected: '#d97757' },
    { theme: 'dark', expected: '#e08a6b' },
  ])(
    'with reduced motion the layer is hidden and the ring shows the $theme primary colour',
    async ({ theme, expected }) => {
      const page = await openGallery();
      await page.emulateMedia({ reducedMotion: 'reduce' });
      if (theme === 'dark') await page.evaluate(() => document.documentElement.classList.add('dark'));
      // read once the changed theme's styles have reached the ring
      const near = (colour: string) =>
        channels(colour).every((channel, i) => Math.abs(channel - hex(expected)[i]) <= 1);
      await expect.poll(async () => near((await ring(page, 'frame')).frameBackground)).toBe(true);
      const standard = await ring(page, 'frame');
      expect(standard.layerDisplay).toBe('none');
      expectColour(standard.frameBackground, hex(expected));
      await page.close();
    },
  );
});

describe('ModalDialog', () => {
  test('Escape asks to close, focus stays inside while open and returns to the opener', async () => {
    const page = await openGallery();
    const opener = page.getByRole('button', { name: 'Abrir diálogo' });
    await opener.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Escolher modelo local' });
    await dialog.waitFor();
    expect(await dialog.getAttribute('aria-describedby')).toBeTruthy();
    await expect(page.getByRole('button', { name: 'Fechar' }).count()).resolves.toBe(1);
    for (let i = 0; i < 8; i++) {
      await page.keyboard.press('Tab');
      expect(await page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]'))).toBe(true);
    }
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await page.evaluate(() => window.galleryEvents)).toEqual(['onOpenChange:false']);
    // Focus goes back once the dialog has finished closing.
    await page.waitForFunction(() => document.activeElement?.textContent === 'Abrir diálogo');
    await page.close();
  });

  test('the dialog stays open when its owner keeps it open', async () => {
    const page = await openGallery('?stubborn');
    await page.getByRole('button', { name: 'Abrir diálogo' }).click();
    const dialog = page.getByRole('dialog', { name: 'Escolher modelo local' });
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Fechar' }).click();
    await page.mouse.click(10, 10);
    expect(await page.evaluate(() => window.galleryEvents)).toEqual([
      'onOpenChange:false',
      'onOpenChange:false',
      'onOpenChange:false',
    ]);
    expect(await dialog.isVisible()).toBe(true);
    await page.close();
  });
});

describe('ErrorAlert', () => {
  test('is an alert whose first child is its dismiss button', async () => {
    const page = await openGallery();
    const alert = page.getByRole('alert');
    const first = await alert.evaluate((element) => {
      const child = element.firstElementChild!;
      return {
        tag: child.tagName,
        label: child.getAttribute('aria-label'),
        title: child.getAttribute('title'),
        type: child.getAttribute('type'),
      };
    });
    expect(first).toEqual({ tag: 'BUTTON', label: 'Fechar aviso de erro', title: 'Fechar', type: 'button' });
    await page.getByRole('button', { name: 'Fechar aviso de erro' }).click();
    await page.getByText('Aviso dispensado.').waitFor();
    await page.close();
  });
});

describe('host bridge wrappers in a plain browser', () => {
  test('there is no host: nothing is read, nothing deleted, and storing refuses', async () => {
    const page = await browser.context.newPage();
    await page.goto(`${pages.url}/probe.html`);
    await page.waitForFunction(() => 'morvaneProbe' in window);
    const outcome = await page.evaluate(async () => {
      const probe = window.morvaneProbe;
      const stored = await probe.storeProtectedSecret('gemini_keys', '[]').then(
        () => 'stored',
        (error: Error) => `${error.constructor.name}: ${error.message}`,
      );
      return {
        inside: probe.isInsideDesktopHost(),
        read: await probe.readProtectedSecret('gemini_keys'),
        deleted: await probe.deleteProtectedSecret('gemini_keys'),
        stored,
      };
    });
    expect(outcome).toEqual({
      inside: false,
      read: null,
      deleted: undefined,
      stored: 'Error: Armazenamento protegido indisponível fora do app instalado.',
    });
    await page.close();
  });
});

// The page's transitions and other animations that end, once they have.
const animationsEnded = (page: Page) =>
  page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((animation) => animation.effect?.getTiming().iterations !== Infinity)
        .map((animation) => animation.finished.catch(() => {})),
    ),
  );

describe('screenshots', () => {
  test.each(['light', 'dark'] as const)('the gallery in the %s theme', async (theme) => {
    const page = await openGallery('', theme);
    if (theme === 'dark') await page.evaluate(() => document.documentElement.classList.add('dark'));
    // The colour transitions of the theme switch have finished.
    await animationsEnded(page);
    await page.screenshot({ path: path.join(shots, `gallery-${theme}.png`), fullPage: true });
    await page.getByRole('button', { name: 'Abrir diálogo' }).click();
    await page.getByRole('dialog').waitFor();
    await animationsEnded(page);
    await page.screenshot({ path: path.join(shots, `gallery-dialog-${theme}.png`) });
    await page.close();
  });
});
