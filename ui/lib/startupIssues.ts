// Problems of the local resources: the classification of a failed backend
// start and the merged list that the status panel shows.

import { asObject, textList, textOr } from './jsonValues';

export type IssueSeverity = 'error' | 'warning' | 'info';

export interface StartupIssue {
  code: string;
  // the backend may send a severity outside the three
  severity: IssueSeverity | (string & {});
  title: string;
  message: string;
  details?: string;
  solution?: string[];
  logs?: string[];
  created_at?: string;
}

interface ClassifierRule {
  keywords: string[];
  code: string;
  title: string;
  message: string;
  solution: string[];
}

const RULES: ClassifierRule[] = [
  {
    keywords: ['assinatura', 'signature'],
    code: 'BACKEND_PACKAGE_SIGNATURE_INVALID',
    title: 'Pacote não pôde ser autenticado',
    message: 'A verificação de segurança do pacote local falhou.',
    solution: [
      'Tente a etapa novamente.',
      'Se continuar, atualize o app; não use o pacote rejeitado.',
      'Envie o relatório técnico ao suporte.',
    ],
  },
  {
    keywords: ['sha256', 'sha-256', 'checksum', 'hash'],
    code: 'BACKEND_PACKAGE_INTEGRITY_FAILED',
    title: 'Pacote recebido está incompleto',
    message: 'A integridade do download não corresponde ao pacote publicado.',
    solution: [
      'Tente a etapa novamente para refazer o download.',
      'Verifique se a conexão não está sendo interrompida.',
      'Se continuar, envie o relatório ao suporte.',
    ],
  },
  {
    keywords: ['extrair', 'extracao', 'extração', 'extract', 'invalid zip'],
    code: 'BACKEND_PACKAGE_EXTRACTION_FAILED',
    title: 'Pacote não pôde ser instalado',
    message: 'O download terminou, mas a extração local falhou.',
    solution: [
      'Tente a etapa novamente.',
      'Confirme que há espaço livre e que o antivírus não bloqueou a pasta do app.',
      'Envie o relatório ao suporte se persistir.',
    ],
  },
  {
    keywords: ['http 4', 'http 5', 'not found', 'connection', 'dns', 'download'],
    code: 'BACKEND_PACKAGE_DOWNLOAD_FAILED',
    title: 'Download do componente local falhou',
    message: 'O componente necessário não pôde ser baixado agora.',
    solution: [
      'Verifique a conexão e tente esta etapa novamente.',
      'Se o erro persistir, confirme que está usando a versão mais recente do app.',
      'Envie o relatório técnico ao suporte.',
    ],
  },
  {
    keywords: ['runtime on-demand', 'bootstrap do runtime on-demand'],
    code: 'BACKEND_RUNTIME_BOOTSTRAP_FAILED',
    title: 'Falha ao preparar o motor local',
    message: 'O app não conseguiu preparar o motor local neste computador.',
    solution: [
      'Tente esta etapa novamente.',
      'Atualize o app se houver uma versão disponível.',
      'Envie o relatório técnico ao suporte se persistir.',
    ],
  },
  {
    keywords: ['dll', 'module could not be found', 'python3'],
    code: 'BACKEND_DLL_MISSING',
    title: 'Componente do Windows ausente',
    message: 'O motor local não iniciou porque uma dependência do Windows não está disponível.',
    solution: [
      'Reinstale a versão mais recente do app.',
      'Atualize o Microsoft Visual C++ Redistributable x64.',
      'Abra o app novamente.',
    ],
  },
  {
    keywords: ['sidecar', 'morvane-backend', 'nao foi encontrado sidecar'],
    code: 'BACKEND_SIDECAR_MISSING',
    title: 'Motor local não encontrado',
    message: 'Um componente necessário não foi localizado na instalação.',
    solution: ['Reinstale a versão mais recente do app.', 'Se continuar, envie o relatório técnico ao suporte.'],
  },
  {
    keywords: ['timeout', 'backend-ready'],
    code: 'BACKEND_START_TIMEOUT',
    title: 'O preparo demorou mais que o esperado',
    message: 'O motor local não ficou pronto dentro do tempo esperado.',
    solution: [
      'Tente esta etapa novamente.',
      'Verifique se antivírus ou firewall bloqueou o app.',
      'Envie o relatório técnico ao suporte.',
    ],
  },
];

const DEFAULT_RULE: ClassifierRule = {
  keywords: [],
  code: 'BACKEND_START_FAILURE',
  title: 'Falha ao iniciar os recursos locais',
  message: 'O Morvane não conseguiu iniciar os recursos locais de voz.',
  solution: [
    'Tente esta etapa novamente.',
    'Atualize ou reinstale o app se o problema persistir.',
    'Envie o relatório técnico ao suporte.',
  ],
};

const OFFLINE_ISSUE: StartupIssue = {
  code: 'BACKEND_OFFLINE',
  severity: 'error',
  title: 'Recursos locais indisponíveis',
  message: 'O motor local não está acessível. Os recursos de nuvem continuam disponíveis.',
  solution: [
    'Use Tentar novamente para preparar somente o motor local.',
    'Se o problema continuar, abra os detalhes técnicos e copie o relatório para o suporte.',
    'Reinstale apenas se o suporte confirmar que o runtime local está danificado.',
  ],
};

const KEPT_LOG_LINES = 20;

function lastLogLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .slice(-KEPT_LOG_LINES);
}

// The first rule with a keyword anywhere in the text wins; the host's
// message may carry recent log lines, which count too.
export function classifyStartupError(text: string): StartupIssue {
  const lower = text.toLowerCase();
  const rule = RULES.find((candidate) => candidate.keywords.some((keyword) => lower.includes(keyword))) ?? DEFAULT_RULE;
  return {
    code: rule.code,
    severity: 'error',
    title: rule.title,
    message: rule.message,
    details: text,
    solution: [...rule.solution],
    logs: lastLogLines(text),
    created_at: new Date().toISOString(),
  };
}

export function issueKey(issue: StartupIssue): string {
  return `${issue.code}:${issue.severity}`;
}

// Issues of a severity outside the three come after every known one.
const SEVERITY_RANK: Record<string, number> = { error: 0, warning: 1, info: 2 };
const severityRank = (issue: StartupIssue) => SEVERITY_RANK[issue.severity] ?? 3;

// ISO times compare as plain text; an undated issue sorts as the empty text.
function newestFirst(a: StartupIssue, b: StartupIssue): number {
  const left = a.created_at ?? '';
  const right = b.created_at ?? '';
  return left === right ? 0 : left < right ? 1 : -1;
}

interface MergeInput {
  backendOnline: boolean | null;
  backendStarting: boolean;
  startupIssue: StartupIssue | null;
  diagnosticIssues?: StartupIssue[];
}

export function mergeStartupIssues({
  backendOnline,
  backendStarting,
  startupIssue,
  diagnosticIssues,
}: MergeInput): StartupIssue[] {
  // A Map keeps the place where a code first entered when it is replaced.
  const byCode = new Map<string, StartupIssue>();
  const put = (issue: StartupIssue | null | undefined) => {
    if (issue) byCode.set(issue.code, issue);
  };
  if (backendOnline === false && !backendStarting && !startupIssue) put(OFFLINE_ISSUE);
  put(startupIssue);
  for (const issue of diagnosticIssues ?? []) put(issue);
  return [...byCode.values()].sort((a, b) => severityRank(a) - severityRank(b) || newestFirst(a, b));
}

// An issue as stored by the page or sent by the backend; one without a code
// cannot be listed and is no issue.
export function readStartupIssue(value: unknown): StartupIssue | null {
  const object = asObject(value);
  const code = textOr(object?.code);
  if (!object || code === '') return null;
  const issue: StartupIssue = {
    code,
    severity: textOr(object.severity, 'error'),
    title: textOr(object.title),
    message: textOr(object.message),
  };
  if (typeof object.details === 'string') issue.details = object.details;
  if (Array.isArray(object.solution)) issue.solution = textList(object.solution);
  if (Array.isArray(object.logs)) issue.logs = textList(object.logs);
  if (typeof object.created_at === 'string') issue.created_at = object.created_at;
  return issue;
}
