export { AnalysisView } from './AnalysisView';
export * from './squadAnalysis';
