// The one status notice of an emotion page: each new one replaces the last.

export type NoticeType = 'success' | 'error' | 'warning' | 'info';

export interface PageNotice {
  type: NoticeType;
  message: string;
}

export type Notify = (type: NoticeType, message: string) => void;
