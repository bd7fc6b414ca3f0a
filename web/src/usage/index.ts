export {
  countFeature,
  forgetInstallIdIfUnused,
  getInstallId,
  isCrashReportsOn,
  isUsageStatsOn,
  newInstallId,
  sendUsageStats,
  setCrashReports,
  setUsageStats,
  topFeatures,
} from './usageStats';
export type { FeatureCount } from './usageStats';
export { forwardConsoleToLog, installErrorCapture, sendCrashReport } from './crashReports';
