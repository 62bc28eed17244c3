// axe-core over a page of the app, in a script world of its own: the page's
// fake clock, which holds axe's own timers, and its content security policy
// do not reach there, while the document and its styles are the page's.
import axe from 'axe-core';
import type { Page } from 'playwright-core';

export interface AxeFinding {
  rule: string;
  impact: string;
  help: string;
  targets: string[];
}

// The serious and critical violations of the page as it stands, by every
// rule axe has, the experimental ones too (the label-in-name check is one),
// less the rules named in `except`.
export async function seriousViolations(page: Page, except: string[] = []): Promise<AxeFinding[]> {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { frameTree } = await cdp.send('Page.getFrameTree');
    const { executionContextId: contextId } = await cdp.send('Page.createIsolatedWorld', {
      frameId: frameTree.frame.id,
      worldName: 'axe',
    });
    await evaluate(cdp, contextId, axe.source);
    const findings = (await evaluate(cdp, contextId, `(${runAxe.toString()})()`)) as AxeFinding[];
    return findings.filter(
      (finding) => ['serious', 'critical'].includes(finding.impact) && !except.includes(finding.rule),
    );
  } finally {
    await cdp.detach();
  }
}

async function evaluate(
  cdp: import('playwright-core').CDPSession,
  contextId: number,
  expression: string,
): Promise<unknown> {
  const { result, exceptionDetails } = await cdp.send('Runtime.evaluate', {
    expression,
    contextId,
    awaitPromise: true,
    returnByValue: true,
  });
  if (exceptionDetails) throw new Error(`axe: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
  return result.value;
}

// Runs in the page's axe world.
async function runAxe(): Promise<AxeFinding[]> {
  const engine = (globalThis as unknown as { axe: typeof axe }).axe;
  const tags = [...new Set(engine.getRules().flatMap((rule) => rule.tags))];
  const results = await engine.run(document, { resultTypes: ['violations'], runOnly: { type: 'tag', values: tags } });
  return results.violations.map((violation) => ({
    rule: violation.id,
    impact: violation.impact ?? '',
    help: violation.help,
    targets: violation.nodes.map((node) => node.target.join(' ')),
  }));
}
