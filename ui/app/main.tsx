import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { bootInterface } from './bootInterface';
import './index.css';
import { MainPage } from './MainPage';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <MainPage />
  </StrictMode>,
);
void bootInterface();
